// Errors are reported by number: one console line with the source name and
// the current token's position, and two flags that make every loop stop.
// Only the first error of a run is shown; number 30 is a warning.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace quorc {

struct Run;

struct Diagnostics {
  bool error_flag = false;    // the first error was reported; nothing more is written
  bool abort_flag = false;    // ends the statement loop; the scanner reads nothing new
  std::string expected_text;  // what error 2 says was expected, up to 20 characters
  std::ostream* out = nullptr;
};

inline constexpr int kWarningMacroFileDefined = 30;
inline constexpr std::size_t kMessageMax = 60;
inline constexpr std::size_t kDiagnosticLineMax = 140;
inline constexpr std::size_t kQuotedTokenMax = 50;
inline constexpr std::size_t kExpectedTextMax = 20;

// The message of an error number, cut to 60 characters; empty for numbers
// without a message. `token` is quoted by errors 1 and 14, `expected` by 2.
std::string error_message(int number, std::string_view token, std::string_view expected);

// Reports an error (or the warning 30) at the current token.
void report_error(Run& run, int number);

// Writes one console line followed by CR LF.
void write_line(Run& run, std::string_view text);

}  // namespace quorc
