#include "io/buffered_file.hpp"

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/dos_path.hpp"

namespace quorc::io {

static constexpr std::uint8_t kCarriageReturn = 13;
static constexpr std::uint8_t kLineFeed = 10;
static constexpr char kEndOfText = 26;  // Ctrl-Z, the old end-of-file marker

// The code of the system error that just happened.
static Status system_error() { return static_cast<Status>(errno); }

// Only a regular file is a source: a directory, a FIFO or a device is refused.
static Status require_regular_file(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return system_error();
  if (S_ISDIR(info.st_mode)) return static_cast<Status>(EISDIR);
  if (!S_ISREG(info.st_mode)) return static_cast<Status>(EINVAL);
  return kOk;
}

// Back to blocking reads once the file is known to be a regular one.
static Status clear_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return system_error();
  return kOk;
}

// Opens the host file read-only and vets it; answers the descriptor or -errno.
// Non-blocking at first, so that a FIFO without a writer cannot hang the open.
static int open_source(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -errno;
  Status status = require_regular_file(fd);
  if (status == kOk) status = clear_non_blocking(fd);
  if (status == kOk) return fd;
  close(fd);
  return -status;
}

// Reads into `area` until it is full or the file ends, so that a short count
// means end of file; answers the count or -errno.
static long read_fully(int fd, std::span<std::uint8_t> area) {
  std::size_t total = 0;
  while (total < area.size()) {
    const ssize_t count = read(fd, area.data() + total, area.size() - total);
    if (count < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (count == 0) break;
    total += static_cast<std::size_t>(count);
  }
  return static_cast<long>(total);
}

// Refills the data area with the next chunk of the file; -1 once the file
// has come up short before.
static Status fill_buffer(BufferedFile& file) {
  if (file.end_seen) return kEndOfFile;
  file.next_byte = 0;
  const long count = read_fully(file.handle.fd, file.data);
  if (count < 0) {
    file.last_read = 0;
    file.remaining = 0;
    return static_cast<Status>(-count);
  }
  file.last_read = static_cast<std::uint16_t>(count);
  file.remaining = file.last_read;
  if (static_cast<std::size_t>(count) < file.data.size()) file.end_seen = true;
  return kOk;
}

// Takes the next byte of the file, refilling the area when it is used up.
static Status get_char(BufferedFile& file, std::uint8_t& byte) {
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
static void unget_char(BufferedFile& file) {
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

// Prepares the caller's block and opens the file; the block is not read yet.
Status open_buffered(BufferedFile& file, std::string_view name, std::span<std::uint8_t> block) {
  // A block the header does not leave room in, or too big for the counters,
  // cannot serve as a buffer.
  if (block.size() <= kBufferedHeaderSize || block.size() > std::numeric_limits<std::uint16_t>::max()) {
    return static_cast<Status>(EINVAL);
  }
  file.size = static_cast<std::uint16_t>(block.size());
  file.next_byte = 0;
  file.last_read = 0;
  file.remaining = 0;
  file.end_seen = false;
  file.data = block.subspan(kBufferedHeaderSize);
  const int fd = open_source(host_path(name, PathUse::open_existing));
  if (fd < 0) return static_cast<Status>(-fd);
  file.handle.fd = fd;
  return kOk;
}

// Collects bytes up to a line end or the end of the file, however many. The
// string keeps its capacity from line to line, so ordinary lines cost no
// allocation.
Status read_line(BufferedFile& file, std::string& line) {
  line.clear();
  std::uint8_t byte = 0;
  for (;;) {
    if (const Status status = get_char(file, byte); status != kOk) return finish_at_end(line, status);
    if (byte == kCarriageReturn) {
      if (const Status status = get_char(file, byte); status != kOk) return finish_at_end(line, status);
      if (byte != kLineFeed) unget_char(file);
      return kOk;
    }
    if (byte == kLineFeed) return kOk;  // files written on this host end lines with LF alone
    line.push_back(static_cast<char>(byte));
  }
}

// Closes the file; the block is the caller's to reuse.
Status close_buffered(BufferedFile& file) { return file_close(file.handle); }

}  // namespace quorc::io
