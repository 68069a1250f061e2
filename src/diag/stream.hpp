// The diagnostics stream on standard error, which editors, build tools and
// code-scanning services read: every report of the run with its cause, its
// place and the source line under it. The console is not touched.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "diag/diagnostics.hpp"

namespace quorc {

// A line of the source as the stream shows it: its number, where it begins
// in the source (bytes) and its text without the line end.
struct SourceLine {
  std::uint32_t number = 0;
  std::uint64_t offset = 0;
  std::string_view text;  // in the blocks of the SourceLines that hold the line
};

// The lines the stream shows, in ascending order of number; a line that is
// not there (past the end of the source) is shown without its text. Their
// texts are copied into blocks that never move, filled one after another,
// so that a long stream costs no allocation for each line.
struct SourceLines {
  std::vector<SourceLine> lines;
  std::vector<std::unique_ptr<char[]>> blocks{};
  char* free = nullptr;  // where the last block is not filled yet
  std::size_t room = 0;  // and how many bytes it has left there
};

// Keeps the line of that number after the ones kept (which have lower
// numbers), its text copied.
void keep_source_line(SourceLines& lines, std::uint32_t number, std::uint64_t offset, std::string_view text);

// The numbers of the lines the entries point at, ascending, each once.
std::vector<std::uint32_t> lines_needed(const StreamEntries& entries);

// The line of that number, if the stream has it. Entries mostly point at
// lines in ascending order, so the line found last (`hint`, which the
// search moves on) and the one after it are tried before a search.
const SourceLine* find_source_line(const std::vector<SourceLine>& lines, std::uint32_t number, std::size_t& hint);

// The column a reader of the line sees for a byte column: a tab moves to the
// next multiple of 8.
std::uint32_t display_column(std::string_view line, std::uint32_t byte_column);

struct StreamStyle {
  bool color = false;  // the escape sequences of a terminal around each part
};

// Writes every entry in the gnu form: "path:line:column: error: message
// [number]", the source line with a caret and a range under the place, the
// fix, the notes in the same form; then the count of errors and warnings
// when there were any. Lines end in LF.
void write_gnu_stream(std::ostream& err, const Diagnostics& diag, const SourceLines& lines, StreamStyle style);

// "N errors, M warnings", with the singular where a count is 1; with
// -Werror the warnings count as errors.
std::string count_line(const Diagnostics& diag);

// Writes the whole run as one SARIF 2.1.0 log: the tool (`version` is the
// compiler's) with a rule for every error number, the source as the one
// artifact, and a result for every entry with its place (line, column and
// byte offset), its notes as related locations and its fix.
void write_sarif_log(std::ostream& err, const Diagnostics& diag, const SourceLines& lines, std::string_view version);

}  // namespace quorc
