#include "diag/source_lines.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "lang/table_search.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

constexpr std::size_t kTextBlockSize = std::size_t{1} << 16;

// The largest block a line reader takes, for the reader that trails the
// compile: the lines are the same whatever its size, and the source is
// read again in fewer pieces. The reader that goes back reads a few lines
// each time, from a checkpoint at most a block of the first one before.
constexpr std::size_t kAheadBlockSize = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t kBehindBlockSize = std::size_t{1} << 13;

// The trailing reader notes a checkpoint where it begins a block or stands
// at a line it keeps, once it is this many bytes past the last: the reader
// that goes back reads less than a block of the first to reach its line,
// and a long source has a few thousand checkpoints.
constexpr std::uint64_t kCheckpointGap = 4096;

// The line ends among the `Size` bytes at `block`, with the byte after them
// to tell a CR LF (counted at its LF) from a lone CR. Without a branch and
// in a byte, so that the compiler counts many bytes at a time.
template <std::size_t Size>
unsigned line_ends_in(const char* block) {
  static_assert(Size < 256);
  std::uint8_t ends = 0;
  for (std::size_t i = 0; i < Size; ++i) {
    ends = static_cast<std::uint8_t>(ends + (block[i] == '\n') + ((block[i] == '\r') & (block[i + 1] != '\n')));
  }
  return ends;
}

// How far into `text` the `count`th line end after `at` lies (just past it),
// and how many line ends there were up to there: fewer than `count` only
// when the text ends first. A carriage return that ends the text is a line
// end of its own, as the reader hands out whole lines. Blocks are passed by
// their count of line ends.
struct LinesPassed {
  std::size_t at = 0;
  std::size_t ends = 0;
};

template <std::size_t Size>
void pass_blocks(std::string_view text, std::size_t count, LinesPassed& passed) {
  while (passed.ends < count && text.size() - passed.at > Size) {
    const unsigned ends = line_ends_in<Size>(text.data() + passed.at);
    if (passed.ends + ends >= count) return;
    passed.ends += ends;
    passed.at += Size;
  }
}

// The line ends among the eight bytes at `at`, marked by the high bit of
// each byte that ends a line; the byte after them must be there too.
std::uint64_t line_end_marks(const char* at) {
  const std::uint64_t word = load_word<8>(at);
  const std::uint64_t next = load_word<8>(at + 1);
  return bytes_equal(word, '\n') | (bytes_equal(word, '\r') & ~bytes_equal(next, '\n'));
}

LinesPassed pass_line_ends(std::string_view text, std::size_t at, std::size_t count) {
  LinesPassed passed{at, 0};
  pass_blocks<64>(text, count, passed);
  // In the block with the last end sought: a word at a time, and in the word
  // with it the end is picked out of the marks.
  while (passed.ends < count && text.size() - passed.at > sizeof(std::uint64_t)) {
    std::uint64_t marks = line_end_marks(text.data() + passed.at);
    const unsigned ends = count_marked(marks);
    if (passed.ends + ends < count) {
      passed.ends += ends;
      passed.at += sizeof(std::uint64_t);
      continue;
    }
    for (std::size_t left = count - passed.ends; left > 1; --left) marks &= marks - 1;
    passed.at += static_cast<std::size_t>(std::countr_zero(marks)) / 8 + 1;
    passed.ends = count;
    return passed;
  }
  for (; passed.ends < count && passed.at < text.size(); ++passed.at) {
    const char byte = text[passed.at];
    if (byte == '\n' || (byte == '\r' && (passed.at + 1 == text.size() || text[passed.at + 1] != '\n'))) ++passed.ends;
  }
  return passed;
}

// Begins a walk at the line `number`, which starts `offset` bytes into the
// source; a source that cannot be read leaves the walk ended.
void begin_walk(LineFinder& finder, LineWalk& walk, std::size_t block_size, std::uint32_t number, std::uint64_t offset) {
  walk.in_hand = false;
  walk.ended = true;
  std::optional<io::ByteSource> source = finder.open(offset);
  if (!source) return;
  walk.block.resize(block_size);
  if (!io::fits_line_reader(walk.block)) return;
  io::start_line_reader(walk.reader, std::move(*source), walk.block);
  walk.ended = false;
  walk.number = number;
  walk.start = offset;
}

// Notes a checkpoint of the trailing walk, when it is far enough past the last.
void note_checkpoint(std::vector<LineCheckpoint>* checkpoints, std::uint32_t number, std::uint64_t offset) {
  if (checkpoints == nullptr) return;
  if (!checkpoints->empty() && offset < checkpoints->back().offset + kCheckpointGap) return;
  checkpoints->push_back({number, offset});
}

// Walks on to the line `wanted` (not before the walk's) and keeps it, when
// the source has it; the walk then stands at it. The trailing walk notes
// checkpoints on its way.
void walk_to(LineWalk& walk, std::uint32_t wanted, SourceLines& lines, std::vector<LineCheckpoint>* checkpoints) {
  for (;;) {
    if (!walk.in_hand) {
      if (walk.ended) return;
      const std::uint64_t offset = walk.start + io::next_offset(walk.reader);
      note_checkpoint(checkpoints, walk.number, offset);
      if (io::read_lines(walk.reader, walk.spill, walk.text, walk.in_place, walk.complete) != io::kOk) {
        walk.ended = true;
        return;
      }
      walk.in_hand = true;
      walk.at = 0;
      walk.text_offset = offset;
    }
    if (!walk.in_place) {
      // A line longer than a part shows its first part; the rest is read
      // past only once the walk goes on.
      if (walk.number == wanted) {
        keep_source_line(lines, wanted, walk.text_offset, walk.text);
        return;
      }
      while (!walk.complete && io::read_line_rest(walk.reader, walk.spill, walk.text, walk.complete) == io::kOk) {
      }
      ++walk.number;
      walk.in_hand = false;
      continue;
    }
    // Lines in place, each with its end: CR LF, a lone CR or a lone LF. The
    // lines before the wanted one are passed by counting their ends; the
    // wanted one ends at the first CR or LF.
    const LinesPassed passed = pass_line_ends(walk.text, walk.at, wanted - walk.number);
    walk.number += static_cast<std::uint32_t>(passed.ends);
    walk.at = passed.at;
    if (walk.at == walk.text.size()) {
      walk.in_hand = false;
      continue;
    }
    const std::string_view text = walk.text;
    const std::size_t feed = std::min(text.find('\n', walk.at), text.size());
    const std::size_t end = std::min(text.substr(0, feed).find('\r', walk.at), feed);
    const std::uint64_t offset = walk.text_offset + walk.at;
    note_checkpoint(checkpoints, wanted, offset);
    keep_source_line(lines, wanted, offset, text.substr(walk.at, end - walk.at));
    return;
  }
}

// Keeps a line the trailing walk has passed: read again from the last
// checkpoint before it, or on from where the walk behind stands when that is
// no further back.
void walk_back_to(LineFinder& finder, std::uint32_t wanted, SourceLines& lines) {
  const std::vector<LineCheckpoint>& checkpoints = finder.checkpoints;
  const auto after = std::upper_bound(checkpoints.begin(), checkpoints.end(), wanted,
                                      [](std::uint32_t n, const LineCheckpoint& c) { return n < c.number; });
  if (after == checkpoints.begin()) return;
  const LineCheckpoint& from = *std::prev(after);
  LineWalk& behind = finder.behind;
  const bool on_its_way = !behind.ended && behind.number <= wanted && behind.number >= from.number;
  if (!on_its_way) begin_walk(finder, behind, kBehindBlockSize, from.number, from.offset);
  walk_to(behind, wanted, lines, nullptr);
}

// Keeps a line the trailing walk has passed, from the lines recalled when
// it is one of them, else read again and then recalled, unless it is long.
void recall_line(LineFinder& finder, std::uint32_t wanted, SourceLines& lines) {
  constexpr std::size_t kRecalledLines = 256;
  constexpr std::size_t kRecalledLineMax = 1024;
  if (finder.recalled.empty()) finder.recalled.resize(kRecalledLines);
  RecalledLine& recalled = finder.recalled[wanted % kRecalledLines];
  if (recalled.number == wanted) {
    keep_source_line(lines, wanted, recalled.offset, recalled.text);
    return;
  }
  const std::size_t kept = lines.lines.size();
  walk_back_to(finder, wanted, lines);
  if (lines.lines.size() == kept || lines.lines.back().text.size() > kRecalledLineMax) return;
  recalled.number = wanted;
  recalled.offset = lines.lines.back().offset;
  recalled.text.assign(lines.lines.back().text);
}

}  // namespace

void keep_source_line(SourceLines& lines, std::uint32_t number, std::uint64_t offset, std::string_view text) {
  if (lines.room < text.size()) {
    lines.room = std::max(kTextBlockSize, text.size());
    if (lines.filled == lines.blocks.size() || lines.room > kTextBlockSize) {
      lines.blocks.insert(lines.blocks.begin() + static_cast<std::ptrdiff_t>(lines.filled),
                          std::make_unique_for_overwrite<char[]>(lines.room));
    }
    lines.free = lines.blocks[lines.filled++].get();
  }
  const std::string_view kept(lines.free, text.size());
  std::copy(text.begin(), text.end(), lines.free);
  lines.free += text.size();
  lines.room -= text.size();
  lines.lines.push_back({number, offset, kept});
}

void clear_source_lines(SourceLines& lines) {
  lines.lines.clear();
  lines.filled = 0;
  lines.free = nullptr;
  lines.room = 0;
}

const SourceLine* find_source_line(const std::vector<SourceLine>& lines, std::uint32_t number, std::size_t& hint) {
  const auto before = [](const SourceLine& line, std::uint32_t n) { return line.number < n; };
  auto at = lines.begin() + static_cast<std::ptrdiff_t>(std::min(hint, lines.size()));
  if (at != lines.end() && at->number > number) {
    at = std::lower_bound(lines.begin(), at, number, before);
  } else {
    // A few steps on, as the next report's line mostly is, before a search.
    for (int step = 0; step < 4 && at != lines.end() && at->number < number; ++step) ++at;
    if (at != lines.end() && at->number < number) at = std::lower_bound(at, lines.end(), number, before);
  }
  if (at == lines.end() || at->number != number) return nullptr;
  hint = static_cast<std::size_t>(at - lines.begin());
  return &*at;
}

void find_lines(LineFinder& finder, std::span<const std::uint32_t> numbers, SourceLines& lines) {
  if (!finder.open) return;
  for (const std::uint32_t number : numbers) {
    // No line has the number 0: none is shown, as none is found.
    if (number == 0) continue;
    if (!finder.tried) {
      finder.tried = true;
      begin_walk(finder, finder.ahead, kAheadBlockSize, 1, 0);
      // A source that cannot be read shows no line, now or later.
      if (finder.ahead.ended) finder.open = nullptr;
      if (!finder.open) return;
    }
    if (number >= finder.ahead.number) {
      walk_to(finder.ahead, number, lines, &finder.checkpoints);
    } else {
      recall_line(finder, number, lines);
    }
  }
}

}  // namespace quorc
