#include "driver/diagnostic_stream.hpp"

#include <algorithm>
#include <bit>
#include <iostream>
#include <limits>
#include <vector>

#include "diag/stream.hpp"
#include "driver/run_state.hpp"
#include "driver/version.hpp"
#include "io/byte_source.hpp"
#include "io/line_reader.hpp"
#include "io/process.hpp"
#include "lang/table_search.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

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

// The lines of the source with these numbers (ascending), in one pass over
// it; none when it cannot be read again.
SourceLines read_source_lines(Run& run, const std::vector<std::uint32_t>& numbers) {
  SourceLines lines;
  // No line has the number 0: none is shown, as none is found.
  if (numbers.empty() || numbers.front() == 0 || run.settings.source_file_name.empty()) return lines;
  io::FileHandle handle;
  io::FileInfo info;
  io::ByteSource source;
  if (run.source_text) {
    source = io::memory_bytes(*run.source_text);
  } else if (io::open_named_file(run.file_hook, run.settings.source_file_name, handle, info) == io::kOk) {
    source = io::file_bytes(run.file_hook, handle);
  } else {
    return lines;
  }
  // The largest block a line reader takes: the lines are the same whatever
  // its size, and the source is read again in fewer pieces.
  std::vector<std::uint8_t> block(std::numeric_limits<std::uint16_t>::max());
  if (!io::fits_line_reader(block)) return lines;
  lines.lines.reserve(numbers.size());
  io::LineReader reader;
  io::start_line_reader(reader, std::move(source), block);
  std::string spill;
  std::string_view text;
  bool in_place = false;
  bool complete = true;
  std::uint32_t number = 1;  // of the line that begins the text in hand
  std::size_t wanted = 0;
  while (wanted < numbers.size()) {
    const std::uint64_t offset = io::next_offset(reader);
    if (io::read_lines(reader, spill, text, in_place, complete) != io::kOk) break;
    if (!in_place) {
      // A line longer than a part shows its first part; the rest is read past.
      if (number == numbers[wanted]) {
        keep_source_line(lines, number, offset, text);
        ++wanted;
      }
      ++number;
      while (!complete && io::read_line_rest(reader, spill, text, complete) == io::kOk) {
      }
      continue;
    }
    // Lines in place, each with its end: CR LF, a lone CR or a lone LF. The
    // lines before a wanted one are passed by counting their ends; the
    // wanted one ends at the first CR or LF.
    std::size_t at = 0;
    while (wanted < numbers.size()) {
      const LinesPassed passed = pass_line_ends(text, at, numbers[wanted] - number);
      number += static_cast<std::uint32_t>(passed.ends);
      at = passed.at;
      if (at == text.size()) break;
      const std::size_t feed = std::min(text.find('\n', at), text.size());
      const std::size_t end = std::min(text.substr(0, feed).find('\r', at), feed);
      keep_source_line(lines, number, offset + at, text.substr(at, end - at));
      ++wanted;
    }
  }
  if (handle.fd >= 0) io::file_close(run.file_hook, handle);
  return lines;
}

// Whether the stream is coloured, as --color asks.
bool colored(const Run& run) {
  switch (run.settings.color) {
    case ColorChoice::always: return true;
    case ColorChoice::never: return false;
    case ColorChoice::automatic: return run.diag.err == &std::cerr && io::standard_error_takes_color();
  }
  return false;
}

}  // namespace

void write_diagnostics_stream(Run& run) {
  Diagnostics& diag = run.diag;
  if (!explaining(diag) || diag.err == nullptr || diag.stream_written) return;
  diag.stream_written = true;
  keep_places_in_source(diag);
  const SourceLines lines = read_source_lines(run, lines_needed(diag.entries));
  switch (diag.stream) {
    case StreamFormat::gnu: write_gnu_stream(*diag.err, diag, lines, {colored(run)}); break;
    case StreamFormat::sarif: write_sarif_log(*diag.err, diag, lines, kVersion); break;
    case StreamFormat::none: break;
  }
}

}  // namespace quorc
