#include "driver/diagnostic_stream.hpp"

#include <algorithm>
#include <iostream>
#include <vector>

#include "diag/stream.hpp"
#include "driver/run_state.hpp"
#include "driver/version.hpp"
#include "io/byte_source.hpp"
#include "io/line_reader.hpp"
#include "io/process.hpp"

namespace quorc {

namespace {

// The lines of the source with these numbers (ascending), in one pass over
// it; none when it cannot be read again.
SourceLines read_source_lines(Run& run, const std::vector<std::uint32_t>& numbers) {
  SourceLines lines;
  if (numbers.empty() || run.settings.source_file_name.empty()) return lines;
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
  std::vector<std::uint8_t> block(run.source_block.size());
  if (!io::fits_line_reader(block)) return lines;
  io::LineReader reader;
  io::start_line_reader(reader, std::move(source), block);
  std::string spill;
  std::string_view text;
  bool in_place = false;
  bool complete = true;
  std::uint32_t number = 1;
  std::size_t wanted = 0;
  // Takes the line that begins `offset` bytes into the source, if it is wanted.
  const auto take = [&](std::uint64_t offset, std::string_view line) {
    if (number == numbers[wanted]) {
      lines.push_back({number, offset, std::string(line)});
      ++wanted;
    }
    ++number;
  };
  while (wanted < numbers.size()) {
    const std::uint64_t offset = io::next_offset(reader);
    if (io::read_lines(reader, spill, text, in_place, complete) != io::kOk) break;
    if (!in_place) {
      // A line longer than a part shows its first part; the rest is read past.
      take(offset, text);
      while (!complete && io::read_line_rest(reader, spill, text, complete) == io::kOk) {
      }
      continue;
    }
    // Lines in place, each with its end: CR LF, a lone CR or a lone LF. The
    // next carriage return is searched for again only once it is passed, so
    // that lines ended by LF alone cost one search each.
    std::size_t carriage_return = text.find('\r');
    for (std::size_t at = 0; at < text.size() && wanted < numbers.size();) {
      if (carriage_return < at) carriage_return = text.find('\r', at);
      const std::size_t end = std::min(text.find('\n', at), carriage_return);
      take(offset + at, text.substr(at, end - at));
      at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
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
