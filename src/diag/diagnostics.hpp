// Errors are reported by number: one console line with the source name and
// the current token's position. Reporting an error leaves the construct in
// hand at once, by the exception CompileError, which the driver catches; so
// no loop ever asks whether an error happened. Only the first error of a
// run is shown; a warning stops nothing.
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
  bool error_reported = false;               // the first error was shown; no later one is
  std::ostream* err = nullptr;               // standard error
  bool gnu_format = false;                   // each report also goes to `err` as path:line:column
  std::string host_path{};                   // the source as named on disk, for that form
  bool console_is_terminal = false;          // `out` is a terminal: no ESC byte reaches it raw
};

inline constexpr std::size_t kMessageMax = 60;
inline constexpr std::size_t kDiagnosticLineMax = 140;
inline constexpr std::size_t kQuotedDetailMax = 50;
// A diagnostic line is cut only while the source name is no longer than a DOS path.
inline constexpr std::size_t kPathMax = 80;

// The message of an error number with its detail (the first 50 characters)
// in place of the part in braces, cut to 60 characters.
std::string error_message(Error number, std::string_view detail);

// What leaves the construct in hand once an error is reported.
struct CompileError {
  Error number{};
};

// Reports an error, or a warning, at the current token's position, and goes
// on: for a warning, and where the run must finish what it began whatever
// happened (the compiled files). `detail` is what the message quotes: the
// offending token, the label not found, the text that was expected.
void report(Diagnostics& diag, Error number, std::string_view detail = {});

// Reports an error and leaves by throwing CompileError.
[[noreturn]] void fail(Diagnostics& diag, Error number, std::string_view detail = {});

// Writes one console line followed by CR LF; on a terminal an ESC byte in
// it (from a file name, say) is written as \x1B, so that no name can move
// the cursor or recolour the screen.
void write_line(Diagnostics& diag, std::string_view text);

}  // namespace quorc
