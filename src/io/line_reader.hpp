// The line reader: bytes from a byte source (a file, or text in memory) in
// chunks as large as the data area of one caller-provided block, cut into
// whole lines, however long. The block's first 16 bytes are the room of a
// control header that the memory budget counts; the reader's state is kept
// in LineReader, so they stay unused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "io/byte_source.hpp"
#include "io/status.hpp"

namespace quorc::io {

inline constexpr std::size_t kBufferedHeaderSize = 16;

inline constexpr std::size_t kLinePartMax = std::size_t{1} << 16;

struct LineReader {
  ByteSource source;             // where the bytes come from
  std::uint16_t next_byte = 0;   // index into `data` of the next byte to take
  std::uint16_t remaining = 0;   // bytes of `data` not yet taken
  bool end_seen = false;         // a refill came up short: the source has no more bytes
  // The data area holds no carriage return from next_byte up to next_cr,
  // where the next one (or the end of the data) is; until the next refill.
  bool cr_known = false;
  std::uint16_t next_cr = 0;
  std::span<std::uint8_t> area;        // the block past its control header, where reads land
  std::span<const std::uint8_t> data;  // the bytes of the last refill
  std::uint64_t data_offset = 0;       // how many bytes of the source came before data[0]
  // A line longer than this is handed out in parts of at most this many
  // bytes, so that memory stays flat however long a line is.
  std::size_t part_max = kLinePartMax;
  bool held_end_of_text = false;       // a Ctrl-Z that ended a part begins the next one
};

// How many bytes of the source come before the next byte to take: after a
// line was read, where the next line begins.
inline std::uint64_t next_offset(const LineReader& reader) { return reader.data_offset + reader.next_byte; }

// True when `block` can serve as a reader's block: larger than the control
// header and within the reach of its counters.
bool fits_line_reader(std::span<const std::uint8_t> block);

// Starts reading `source` with `block` (which fits) as the buffer; nothing
// is read yet.
void start_line_reader(LineReader& reader, ByteSource source, std::span<std::uint8_t> block);

// Delivers the next line without its line end (CR LF, lone CR, or lone LF).
// 0: a line (possibly empty); -1: end of the bytes, empty line; other: system error.
Status read_line(LineReader& reader, std::string& line);
// The same lines as read_line, seen in place in the data area where a line
// and its end lie wholly inside it, else collected in `spill` and seen
// there: a line, or its first part when it is longer than part_max;
// `complete` tells whether the line ends with it. The view holds until the
// next read, and the byte just past it can be read: the line's end, or the
// NUL that ends the spill.

// read_line_rest hands out the next part of a line that did not end, in
// `spill`, or the end of the line: an empty complete part, also where the
// bytes end. A Ctrl-Z never ends a part that is not the line's last, so the
// one that ends the last line is dropped as read_line drops it.
Status read_line_part(LineReader& reader, std::string& spill, std::string_view& line, bool& complete);
Status read_line_rest(LineReader& reader, std::string& spill, std::string_view& line, bool& complete);

// The same lines again, as many at once as lie wholly in the data area, each
// with its line end, so that a reader of the text crosses the line ends
// itself: `in_place` is then true and the text ends just past a line end.
// Where not even the next line lies wholly there, it is the line (or its
// first part) that read_line_part collects, without its end, `in_place`
// false.
Status read_lines(LineReader& reader, std::string& spill, std::string_view& text, bool& in_place, bool& complete);

}  // namespace quorc::io
