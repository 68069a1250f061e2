#include "mac/record_stream.hpp"

#include <algorithm>

namespace quorc::mac {

namespace {

// Reads until the buffer holds `wanted` bytes from `start` or the file ends:
// the bytes not taken yet move to the front first, so that a record that
// began near the end of the buffer finds room for all of it.
void fill(RecordStream& stream, std::size_t wanted) {
  if (stream.buffer.size() < kLargestRecord + kReadAhead) stream.buffer.resize(kLargestRecord + kReadAhead);
  const auto begin = stream.buffer.begin();
  std::copy(begin + static_cast<std::ptrdiff_t>(stream.start), begin + static_cast<std::ptrdiff_t>(stream.end), begin);
  stream.end -= stream.start;
  stream.start = 0;
  while (!stream.at_end && !stream.failed && stream.end < wanted) {
    std::size_t count = 0;
    stream.failed = !stream.read(std::span(stream.buffer).subspan(stream.end), count);
    stream.at_end = !stream.failed && count == 0;
    if (!stream.failed) stream.end += count;
  }
}

}  // namespace

NextRecord read_record(RecordStream& stream) {
  for (;;) {
    const std::span<const std::uint8_t> rest = std::span(stream.buffer).subspan(stream.start, stream.end - stream.start);
    if (rest.empty() && (stream.at_end || stream.failed)) return {};
    NextRecord next = next_record(rest, stream.offset, stream.at_end);
    if (next.malformed) {
      // Nothing after the break is read.
      stream.start = stream.end;
      stream.at_end = true;
      return next;
    }
    if (next.record) {
      const std::size_t taken = kHeaderBytes + next.record->code.size();
      stream.start += taken;
      stream.offset += taken;
      return next;
    }
    if (stream.failed) return {};
    fill(stream, next.wanted);
  }
}

}  // namespace quorc::mac
