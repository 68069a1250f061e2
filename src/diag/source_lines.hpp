// The source lines the diagnostics stream shows under its reports, read
// from the source a second time while the compile goes on: a reader that
// trails the compile, never further than the lines reported, and for a line
// it has passed (a note points back at the open block, the macro's start,
// the first macro of a name) a second reader that starts again from the
// nearest of the places the first one noted on its way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_source.hpp"
#include "io/line_reader.hpp"

namespace quorc {

// A line of the source as the stream shows it: its number, where it begins
// in the source (bytes) and its text without the line end.
struct SourceLine {
  std::uint32_t number = 0;
  std::uint64_t offset = 0;
  std::string_view text;  // in the blocks of the SourceLines that hold the line
};

// The lines the stream shows for the reports in hand, in ascending order of
// number; a line that is not there (past the end of the source) is shown
// without its text. Their texts are copied into blocks that never move,
// filled one after another and used again for the next reports.
struct SourceLines {
  std::vector<SourceLine> lines;
  std::vector<std::unique_ptr<char[]>> blocks{};
  std::size_t filled = 0;  // blocks[filled - 1] is the one being filled
  char* free = nullptr;    // where it is not filled yet
  std::size_t room = 0;    // and how many bytes it has left there
};

// Keeps the line of that number after the ones kept (which have lower
// numbers), its text copied.
void keep_source_line(SourceLines& lines, std::uint32_t number, std::uint64_t offset, std::string_view text);

// Empties the lines, keeping their blocks for the next ones.
void clear_source_lines(SourceLines& lines);

// The line of that number, if it is kept. Reports mostly point at lines in
// ascending order, so the line found last (`hint`, which the search moves
// on) and the one after it are tried before a search.
const SourceLine* find_source_line(const std::vector<SourceLine>& lines, std::uint32_t number, std::size_t& hint);

// The hints of the searches for the reports' lines and for their notes',
// which point back, each on its own way.
struct LineHints {
  std::size_t report = 0;
  std::size_t note = 0;
};

// The source's bytes from `offset` on, which is where a line begins; none
// when the source cannot be read again.
using SourceOpener = std::function<std::optional<io::ByteSource>(std::uint64_t offset)>;

// A reading of the source a line at a time, from the start of a line on.
// It stands at the line `number`, which is in hand when `in_hand`: in place
// at `at` in `text` with the lines after it, or alone (its first part, when
// it is longer than a part) when not `in_place`.
struct LineWalk {
  io::LineReader reader;
  std::vector<std::uint8_t> block;
  std::string spill;
  std::string_view text;
  bool in_place = false;
  bool complete = true;
  bool in_hand = false;
  bool ended = true;              // the source ended or failed here, or the walk never began
  std::size_t at = 0;
  std::uint32_t number = 1;
  std::uint64_t start = 0;        // where in the source the walk began
  std::uint64_t text_offset = 0;  // where in the source `text` begins
};

// A line start that the trailing reader passed, for the second reader to
// start from.
struct LineCheckpoint {
  std::uint32_t number = 1;
  std::uint64_t offset = 0;
};

// A line read again for a note, kept for the next notes that point at it:
// notes point at a few lines again and again (the first macro of a key).
struct RecalledLine {
  std::uint32_t number = 0;  // 0: none
  std::uint64_t offset = 0;
  std::string text;
};

struct LineFinder {
  SourceOpener open;                         // none: no line is shown
  bool tried = false;                        // `ahead` was begun, or the source found unreadable
  LineWalk ahead;                            // trails the compile; it only moves on
  LineWalk behind;                           // for the lines `ahead` has passed
  std::vector<LineCheckpoint> checkpoints;   // ascending; a few KB of source apart at least
  std::vector<RecalledLine> recalled;        // by number, a slot for many
};

// Keeps in `lines` those of the lines with these numbers (ascending, each
// once) that the source has.
void find_lines(LineFinder& finder, std::span<const std::uint32_t> numbers, SourceLines& lines);

}  // namespace quorc
