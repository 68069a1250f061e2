#include "io/line_reader.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>


namespace quorc::io {

static constexpr std::uint8_t kCarriageReturn = 13;
static constexpr std::uint8_t kLineFeed = 10;
static constexpr char kEndOfText = 26;  // Ctrl-Z, the old end-of-file marker

// Takes the next chunk of the source; -1 once its bytes have come to an end
// before.
static Status fill_buffer(LineReader& file) {
  if (file.end_seen) return kEndOfFile;
  file.data_offset += file.data.size();
  file.data = {};
  file.next_byte = 0;
  file.remaining = 0;
  file.cr_known = false;
  std::span<const std::uint8_t> bytes;
  if (const Status status = file.source(file.area, bytes); status != kOk) return status;
  file.data = bytes.first(std::min(bytes.size(), file.area.size()));
  if (file.data.size() < file.area.size()) file.end_seen = true;
  file.remaining = static_cast<std::uint16_t>(file.data.size());
  return kOk;
}

// Takes the next byte of the file, refilling the area when it is used up.
static Status get_char(LineReader& file, std::uint8_t& byte) {
  if (file.remaining == 0) {
    if (file.end_seen) return kEndOfFile;
    if (const Status status = fill_buffer(file); status != kOk) return status;
    if (file.remaining == 0) return kEndOfFile;
  }
  byte = file.data[file.next_byte];
  file.next_byte = static_cast<std::uint16_t>(file.next_byte + 1);
  file.remaining = static_cast<std::uint16_t>(file.remaining - 1);
  return kOk;
}

// Gives back the byte the last get_char took; it is still in the area.
static void unget_char(LineReader& file) {
  file.next_byte = static_cast<std::uint16_t>(file.next_byte - 1);
  file.remaining = static_cast<std::uint16_t>(file.remaining + 1);
}

// The status of a line cut short by `status`: at end of file the text read
// so far is a line of its own, less a trailing Ctrl-Z.
static Status finish_at_end(std::string& line, Status status) {
  if (status != kEndOfFile || line.empty()) return status;
  if (line.back() == kEndOfText) line.pop_back();
  return line.empty() ? kEndOfFile : kOk;
}

bool fits_line_reader(std::span<const std::uint8_t> block) {
  return block.size() > kBufferedHeaderSize && block.size() <= std::numeric_limits<std::uint16_t>::max();
}

void start_line_reader(LineReader& reader, ByteSource source, std::span<std::uint8_t> block) {
  reader = LineReader{};
  reader.source = std::move(source);
  reader.area = block.subspan(kBufferedHeaderSize);
}

// How many of the first `count` bytes come before the first `byte`.
static std::size_t bytes_before(const std::uint8_t* start, std::uint8_t byte, std::size_t count) {
  if (count == 0) return 0;  // an area not filled yet may be no memory at all
  const void* found = std::memchr(start, byte, count);
  return found == nullptr ? count : static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - start);
}

// Moves the bytes before the next line end in the data area, or all of it,
// onto the line at once. The line feed is searched for first and a
// carriage return only before it, each by the library's block search.
static void take_line_part(LineReader& file, std::string& line) {
  const std::uint8_t* start = file.data.data() + file.next_byte;
  const std::size_t count = bytes_before(start, kCarriageReturn, bytes_before(start, kLineFeed, file.remaining));
  line.append(reinterpret_cast<const char*>(start), count);
  file.next_byte = static_cast<std::uint16_t>(file.next_byte + count);
  file.remaining = static_cast<std::uint16_t>(file.remaining - count);
}

// Collects bytes up to a line end or the end of the file, however many. The
// string keeps its capacity from line to line, so ordinary lines cost no
// allocation.
Status read_line(LineReader& file, std::string& line) {
  line.clear();
  std::uint8_t byte = 0;
  for (;;) {
    if (file.remaining != 0) take_line_part(file, line);
    if (const Status status = get_char(file, byte); status != kOk) return finish_at_end(line, status);
    if (byte == kCarriageReturn) {
      if (const Status status = get_char(file, byte); status != kOk) return finish_at_end(line, status);
      if (byte != kLineFeed) unget_char(file);
      return kOk;
    }
    if (byte == kLineFeed) return kOk;  // files written on this host end lines with LF alone
    line.push_back(static_cast<char>(byte));  // the first byte of the next chunk
  }
}

// Collects at most `max` bytes of the line, as read_line collects all of
// them; `complete` is false when the line goes on past them.
static Status read_bounded(LineReader& file, std::string& line, std::size_t max, bool& complete) {
  line.clear();
  if (file.held_end_of_text) {
    line.push_back(kEndOfText);
    file.held_end_of_text = false;
  }
  complete = true;
  std::uint8_t byte = 0;
  for (;;) {
    if (line.size() >= max) {
      complete = false;
      // The Ctrl-Z that may end the last line waits for what follows it.
      if (line.back() == kEndOfText) {
        line.pop_back();
        file.held_end_of_text = true;
      }
      return kOk;
    }
    if (file.remaining != 0) {
      take_line_part(file, line);
      if (line.size() > max) {
        // Give back what lies past the part: it is still in the area.
        const std::size_t over = line.size() - max;
        line.resize(max);
        file.next_byte = static_cast<std::uint16_t>(file.next_byte - over);
        file.remaining = static_cast<std::uint16_t>(file.remaining + over);
        continue;
      }
    }
    if (const Status status = get_char(file, byte); status != kOk) return finish_at_end(line, status);
    if (byte == kCarriageReturn) {
      if (const Status status = get_char(file, byte); status != kOk) return finish_at_end(line, status);
      if (byte != kLineFeed) unget_char(file);
      return kOk;
    }
    if (byte == kLineFeed) return kOk;
    line.push_back(static_cast<char>(byte));
  }
}

// How many bytes of the data area come before the next carriage return, or
// all of them. Bytes are only ever taken forward between refills, so a file
// whose lines end in LF alone is searched for one once per refill rather
// than once per line.
static std::size_t bytes_to_carriage_return(LineReader& file) {
  if (!file.cr_known || file.next_cr < file.next_byte) {
    file.next_cr = static_cast<std::uint16_t>(file.next_byte + bytes_before(file.data.data() + file.next_byte, kCarriageReturn, file.remaining));
    file.cr_known = true;
  }
  return static_cast<std::size_t>(file.next_cr - file.next_byte);
}

// A line whose end (both bytes of a CR LF) lies inside the data area is
// handed out where it is; any other, and the end of the file, take the
// collecting path, which finds the same line end.
Status read_line_part(LineReader& file, std::string& spill, std::string_view& line, bool& complete) {
  complete = true;
  const std::uint8_t* start = file.data.data() + file.next_byte;
  const std::size_t remaining = file.remaining;
  const std::size_t count = std::min(bytes_before(start, kLineFeed, remaining), bytes_to_carriage_return(file));
  if (file.held_end_of_text || count + (count < remaining && start[count] == kCarriageReturn ? 1 : 0) >= remaining) {
    const Status status = read_bounded(file, spill, std::max<std::size_t>(file.part_max, 2), complete);
    line = spill;
    return status;
  }
  line = std::string_view(reinterpret_cast<const char*>(start), count);
  const std::size_t taken = count + (start[count] == kCarriageReturn && start[count + 1] == kLineFeed ? 2 : 1);
  file.next_byte = static_cast<std::uint16_t>(file.next_byte + taken);
  file.remaining = static_cast<std::uint16_t>(remaining - taken);
  return kOk;
}

Status read_line_rest(LineReader& file, std::string& spill, std::string_view& line, bool& complete) {
  Status status = read_bounded(file, spill, std::max<std::size_t>(file.part_max, 2), complete);
  // The bytes ended with the part before: so did the line.
  if (status == kEndOfFile) status = kOk;
  line = spill;
  return status;
}

// How many of the first `count` bytes end with the last line end among them
// whose kind is certain; 0 when there is none. A carriage return that is
// the last byte may be the first of a CR LF: its line is left to the
// collecting path, as read_line_part leaves it.
static std::size_t bytes_through_last_line_end(const std::uint8_t* start, std::size_t count) {
  for (std::size_t end = count; end > 0; --end) {
    const std::uint8_t byte = start[end - 1];
    if (byte == kLineFeed || (byte == kCarriageReturn && end < count)) return end;
  }
  return 0;
}

Status read_lines(LineReader& file, std::string& spill, std::string_view& text, bool& in_place, bool& complete) {
  complete = true;
  if (!file.held_end_of_text && file.remaining != 0) {
    const std::uint8_t* start = file.data.data() + file.next_byte;
    if (const std::size_t count = bytes_through_last_line_end(start, file.remaining); count != 0) {
      text = std::string_view(reinterpret_cast<const char*>(start), count);
      file.next_byte = static_cast<std::uint16_t>(file.next_byte + count);
      file.remaining = static_cast<std::uint16_t>(file.remaining - count);
      in_place = true;
      return kOk;
    }
  }
  in_place = false;
  const Status status = read_bounded(file, spill, std::max<std::size_t>(file.part_max, 2), complete);
  text = spill;
  return status;
}

}  // namespace quorc::io
