// Errors are reported by number: one console line with the source name and
// the current token's position. Reporting an error leaves the construct in
// hand at once, by the exception CompileError, which the driver catches; so
// no loop ever asks whether an error happened. Only the first error of a
// run is shown on the console; a warning stops nothing.
//
// When asked for, every report also goes to the diagnostics stream on
// standard error (diag/stream.hpp): with its real cause where the compiler
// knows one, the place that is wrong, notes on the other places involved,
// and a fix where the fix is certain. The reports are held only until a
// few hundred are, then written, as the compile goes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "diag/errors.hpp"
#include "diag/warnings.hpp"

namespace quorc {

// A place in the source: 1-based line and column, past 65,535 too.
struct Position {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

// A stretch of one source line: where it begins and how many bytes it covers.
struct Span {
  Position start{};
  std::uint32_t length = 1;
};

// Another place a diagnostic involves: the open block, the macro's start,
// the "(" to close.
struct Note {
  Span where;
  std::string message;
};

// What the stream says of a report beyond its number: the cause, the place
// at fault when it is not the current token, the notes, and text whose
// insertion at the start of the place is certainly the fix.
struct Explanation {
  std::string message;        // empty: the console's message
  std::optional<Span> where;  // none: the current token
  std::vector<Note> notes;
  std::string insert;         // a certain fix: this text inserted at `where`
};

// One report as the stream shows it.
struct StreamEntry {
  Error number{};
  Severity severity = Severity::error;
  std::string message;
  Span where;
  std::vector<Note> notes;
  std::string insert;
  bool located = true;  // false before a source is known: the program names itself
  std::optional<Warning> warning{};  // a named warning, shown by its name rather than a number
};

// The reports held for the stream, in the order reported: the last one
// may still be given a note.
using StreamEntries = std::vector<StreamEntry>;

// Held once the stream is being written, the reports are written as the
// next is about to be kept: a run may report on every few lines of a long
// source, and their memory is used again.
inline constexpr std::size_t kHeldReportsMax = 256;

// How many reports the run has kept, written or held: for the count at the
// end of the stream, and for -Werror.
struct KeptCounts {
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t named = 0;  // warnings with a name (a second $MACRO_FILE among them)
};

enum class StreamFormat : std::uint8_t { none, gnu, sarif };

struct StreamWriter;

struct Diagnostics {
  std::ostream* out = nullptr;
  const std::string* source_name = nullptr;  // the source file as given; shown upper-cased
  Position position{};                       // where the current token begins; the scanner keeps it
  std::uint32_t token_length = 1;            // its bytes on its line; the scanner keeps it
  bool error_reported = false;               // the first error was shown; no later one is
  std::ostream* err = nullptr;               // standard error
  StreamFormat stream = StreamFormat::none;  // the diagnostics stream asked for
  std::string host_path{};                   // the source as named on disk, for the stream
  StreamEntries entries{};                   // held for the stream
  KeptCounts kept{};
  StreamWriter* writer = nullptr;            // set while the stream is written as the compile goes
  bool quiet = false;                        // on while the parser looks ahead for a cause: nothing is reported
  WarningSet warnings{};                     // the warnings asked for
  std::uint32_t end_line = 0;                // the line number the end of the source has, once it was met
  bool stream_written = false;               // the stream of the run is out: it is written once
  bool console_is_terminal = false;          // `out` is a terminal: no ESC byte reaches it raw
};

// Moves the places of the reports held that lie past the end of the source
// to its end, once it was met: reading on past the end counts lines that
// are not there.
void keep_places_in_source(Diagnostics& diag);

// True when the warning was asked for, so that it is worth looking for.
inline bool warning_on(const Diagnostics& diag, Warning warning) { return diag.warnings.enabled(warning); }

// Keeps a warning for the stream at the place the explanation names (the
// current token when none), when it is on; the console is not touched.
void warn(Diagnostics& diag, Warning warning, Explanation why);

// The same at `where`, with its message and notes, as the checks of the
// parser give them.
void warn(Diagnostics& diag, Warning warning, Span where, std::string message, std::vector<Note> notes);

// Whether a warning went to the stream (the second $MACRO_FILE among them).
inline bool warned(const Diagnostics& diag) { return diag.kept.named != 0; }

// True when the stream was asked for, so that causes are worth working out.
inline bool explaining(const Diagnostics& diag) { return diag.stream != StreamFormat::none; }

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

// The same, with what the stream says of it.
void report(Diagnostics& diag, Error number, std::string_view detail, Explanation why);

// Reports an error and leaves by throwing CompileError.
[[noreturn]] void fail(Diagnostics& diag, Error number, std::string_view detail = {});
[[noreturn]] void fail(Diagnostics& diag, Error number, std::string_view detail, Explanation why);

// Adds a note to the report kept last, when the stream keeps reports.
void add_note(Diagnostics& diag, Note note);

// The span of the current token.
inline Span token_span(const Diagnostics& diag) { return {diag.position, diag.token_length}; }

// Writes one console line followed by CR LF; on a terminal an ESC byte in
// it (from a file name, say) is written as \x1B, so that no name can move
// the cursor or recolour the screen.
void write_line(Diagnostics& diag, std::string_view text);

}  // namespace quorc
