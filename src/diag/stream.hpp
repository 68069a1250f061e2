// The diagnostics stream on standard error, which editors, build tools and
// code-scanning services read: every report of the run with its cause, its
// place and the source line under it. The console is not touched.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diag/diagnostics.hpp"
#include "diag/source_lines.hpp"
#include "diag/stream_text.hpp"

namespace quorc {

// The column a reader of the line sees for a byte column: a tab moves to the
// next multiple of 8.
std::uint32_t display_column(std::string_view line, std::uint32_t byte_column);

struct StreamStyle {
  bool color = false;  // the escape sequences of a terminal around each part
};

// The stream being written as the compile goes: every report but the last
// is written once a few hundred are held, with the source lines under
// them, so that the memory it takes does not grow with the reports. The
// gnu form is "path:line:column: error: message [number]", the source line
// with a caret and a range under the place, the fix, the notes in the same
// form, and at the end the count of errors and warnings when there were
// any; lines end in LF. The SARIF form is one SARIF 2.1.0 log: the tool
// (`version` is the compiler's) with a rule for every error number, the
// source as the one artifact, and a result for every report with its place
// (line, column and byte offset), its notes as related locations and its
// fix; its head is written with the first results, once the source is known.
struct StreamWriter {
  StreamStyle style{};
  std::string version;
  LineFinder lines;                   // the source read again for the lines shown
  StreamText text = stream_text();    // written out in blocks
  SourceLines shown;                  // the lines of the reports being written
  std::array<std::vector<std::uint32_t>, 3> numbers;  // their numbers: the reports', the notes', all
  std::vector<std::uint64_t> marks;   // a bit for each line among them, to order them
  std::size_t written = 0;            // the reports written so far
  bool begun = false;                 // the SARIF head is written
  bool sent = false;                  // a part of the stream is out
};

// Writes the reports held, which are final: it is called as another is
// about to be kept (a note is added to the last one kept), once the source
// is known. They are no longer held.
void write_held_reports(Diagnostics& diag);

// Writes every report held, then the end of the stream, and flushes it;
// nothing is written after that. The reports stay held, for a tool that
// reads them after the run.
void end_stream(Diagnostics& diag);

// "N errors, M warnings", with the singular where a count is 1; with
// -Werror the warnings count as errors.
std::string count_line(const Diagnostics& diag);

// What each form writes of the reports in hand, whose lines are in
// `shown`, and at either end of the stream.
void add_gnu_entries(StreamWriter& writer, const Diagnostics& diag, std::span<const StreamEntry> entries);
void add_gnu_end(StreamWriter& writer, const Diagnostics& diag);
void add_sarif_head(StreamWriter& writer, const Diagnostics& diag);
void add_sarif_results(StreamWriter& writer, const Diagnostics& diag, std::span<const StreamEntry> entries);
void add_sarif_end(StreamWriter& writer, const Diagnostics& diag);

}  // namespace quorc
