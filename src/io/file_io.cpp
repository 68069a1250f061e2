#include "io/file_io.hpp"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/dos_path.hpp"

namespace quorc::io {

// The code of the system error that just happened.
static Status system_error() { return static_cast<Status>(errno); }

// The host open flags for a DOS access mode (0 read, 1 write, 2 both); -1
// for a mode DOS would refuse.
static int open_flags_for(int access_mode) {
  switch (access_mode) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    case 2: return O_RDWR;
    default: return -1;
  }
}

// DOS cannot open a directory as a file; the host can, for reading.
static Status refuse_directory(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return system_error();
  return S_ISDIR(info.st_mode) ? static_cast<Status>(EISDIR) : kOk;
}

// Creates the file, or truncates the entry its name already means.
Status file_create(std::string_view name, FileHandle& handle) {
  const std::string path = host_path(name, PathUse::create);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return system_error();
  handle.fd = fd;
  return kOk;
}

// Opens an existing file without truncating it; the handle is untouched on failure.
Status file_open(std::string_view name, int access_mode, FileHandle& handle) {
  const int flags = open_flags_for(access_mode);
  if (flags < 0) return static_cast<Status>(EINVAL);
  const std::string path = host_path(name, PathUse::open_existing);
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return system_error();
  if (const Status status = refuse_directory(fd); status != kOk) {
    close(fd);
    return status;
  }
  handle.fd = fd;
  return kOk;
}

// Positions the handle at the end of its file, for appending.
Status file_seek_end(FileHandle handle) {
  return lseek(handle.fd, 0, SEEK_END) < 0 ? system_error() : kOk;
}

// Writes every byte unless the system refuses; a partial write is resumed.
Status file_write(FileHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(handle.fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return system_error();
    }
    if (count == 0) break;  // nothing more will fit: reported by the short count, as DOS does
    written += static_cast<std::size_t>(count);
  }
  return kOk;
}

// Closes the handle once; a closed handle answers EBADF.
Status file_close(FileHandle& handle) {
  if (handle.fd < 0) return static_cast<Status>(EBADF);
  const int fd = handle.fd;
  handle.fd = -1;
  // Not retried on EINTR: the host has released the descriptor either way.
  return close(fd) != 0 ? system_error() : kOk;
}

}  // namespace quorc::io
