// The buffered source reader: one caller-provided block, read in chunks as
// large as its data area and cut into whole lines, however long. The block's
// first 16 bytes are the room of a control header that the memory budget
// counts; the file's state is kept in BufferedFile, so they stay unused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "io/file_io.hpp"
#include "io/status.hpp"

namespace quorc::io {

inline constexpr std::size_t kBufferedHeaderSize = 16;

struct BufferedFile {
  FileHandle handle;
  FileInfo info;                 // what the open file is, for telling it apart from others
  std::uint16_t next_byte = 0;   // index into `data` of the next byte to take
  std::uint16_t remaining = 0;   // bytes of `data` not yet taken
  bool end_seen = false;         // a refill came up short: the file has no more data
  // The data area holds no carriage return from next_byte up to next_cr,
  // where the next one (or the end of the data) is; until the next refill.
  bool cr_known = false;
  std::uint16_t next_cr = 0;
  std::span<std::uint8_t> area;        // the block past its control header, where reads land
  std::span<const std::uint8_t> data;  // the bytes of the last refill
};

// Opens an existing regular file for reading; nothing is read yet. The block
// must be larger than the control header.
Status open_buffered(const FileHook& hook, BufferedFile& file, std::string_view name, std::span<std::uint8_t> block);
// Delivers the next line without its line end (CR LF, lone CR, or lone LF).
// 0: a line (possibly empty); -1: end of file, empty line; other: system error.
Status read_line(const FileHook& hook, BufferedFile& file, std::string& line);
// The same lines as read_line, seen in place in the data area where a line
// and its end lie wholly inside it, else collected in `spill` and seen
// there. The view holds until the next read, and the byte just past it can
// be read: the line's end, or the NUL that ends the spill.
Status read_line_in_place(const FileHook& hook, BufferedFile& file, std::string& spill, std::string_view& line);
Status close_buffered(const FileHook& hook, BufferedFile& file);

}  // namespace quorc::io
