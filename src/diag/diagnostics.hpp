// Errors are reported by number: one console line with the source name and
// the current token's position, and two flags that make every loop stop.
// Only the first error of a run is shown; a warning stops nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "diag/errors.hpp"

namespace quorc {

// A place in the source: 1-based line and column, past 65,535 too.
struct Position {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};

struct Diagnostics {
  std::ostream* out = nullptr;
  const std::string* source_name = nullptr;  // the source file as given; shown upper-cased
  Position position{};                       // where the current token begins; the scanner keeps it
  bool error_flag = false;                   // the first error was reported; nothing more is written
  bool abort_flag = false;                   // ends the statement loop; the scanner reads nothing new
  std::ostream* err = nullptr;               // standard error
  bool gnu_format = false;                   // each report also goes to `err` as path:line:column
  std::string host_path{};                   // the source as named on disk, for that form
};

inline constexpr std::size_t kMessageMax = 60;
inline constexpr std::size_t kDiagnosticLineMax = 140;
inline constexpr std::size_t kQuotedDetailMax = 50;
// A diagnostic line is cut only while the source name is no longer than a DOS path.
inline constexpr std::size_t kPathMax = 80;

// The message of an error number with its detail (the first 50 characters)
// in place of the part in braces, cut to 60 characters.
std::string error_message(Error number, std::string_view detail);

// Reports an error, or a warning, at the current token's position. `detail`
// is what the message quotes: the offending token, the label not found, the
// text that was expected.
void report(Diagnostics& diag, Error number, std::string_view detail = {});

// Writes one console line followed by CR LF.
void write_line(Diagnostics& diag, std::string_view text);

}  // namespace quorc
