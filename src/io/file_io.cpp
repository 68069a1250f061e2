#include "io/file_io.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorc::io {

std::string reason(Status status) {
  if (status == kEndOfFile) return "the end of the file";
  return std::strerror(status);
}

// The code of the system error that just happened.
static Status system_error() { return static_cast<Status>(errno); }

// The parts of a stat record the compiler looks at.
static FileInfo info_of(const struct stat& st) {
  FileInfo info;
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  info.regular = S_ISREG(st.st_mode);
  info.link = S_ISLNK(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  return info;
}

// Only a regular file is read: a directory, a FIFO or a device is refused.
static Status describe_regular_file(int fd, FileInfo& info) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return system_error();
  if (S_ISDIR(st.st_mode)) return static_cast<Status>(EISDIR);
  if (!S_ISREG(st.st_mode)) return static_cast<Status>(EINVAL);
  info = info_of(st);
  return kOk;
}

// Back to blocking reads once the file is known to be a regular one.
static Status clear_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return system_error();
  return kOk;
}

bool same_file(const FileInfo& a, const FileInfo& b) { return a.device == b.device && a.inode == b.inode; }

// Non-blocking at first, so that a FIFO without a writer cannot hang the open.
Status file_open_regular(const FileHook& hook, std::string_view path, FileHandle& handle, FileInfo& info) {
  if (const Status refused = ask_hook(hook, FileOp::open, path); refused != kOk) return refused;
  const std::string host(path);
  const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return system_error();
  Status status = describe_regular_file(fd, info);
  if (status == kOk) status = clear_non_blocking(fd);
  if (status != kOk) {
    close(fd);
    return status;
  }
  handle.fd = fd;
  handle.path = host;
  return kOk;
}

Status file_create_new(const FileHook& hook, std::string_view path, FileHandle& handle) {
  if (const Status refused = ask_hook(hook, FileOp::create, path); refused != kOk) return refused;
  const std::string host(path);
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return system_error();
  handle.fd = fd;
  handle.path = host;
  return kOk;
}

// The name under which the system shows an open descriptor's file, which
// the link of an unnamed file goes through.
static std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Where the file system has no unnamed files, or the host cannot name one
// later (no /proc), the caller makes a named file instead.
Status file_create_unnamed(const FileHook& hook, std::string_view directory, FileHandle& handle) {
  const std::string host(directory.empty() ? "." : directory);
  if (const Status refused = ask_hook(hook, FileOp::create, host); refused != kOk) return refused;
#ifdef O_TMPFILE
  const int fd = open(host.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Kernels and file systems without unnamed files answer in several ways.
    const int error = errno;
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL ? static_cast<Status>(EOPNOTSUPP)
                                                                      : static_cast<Status>(error);
  }
  if (access(descriptor_path(fd).c_str(), F_OK) != 0) {
    close(fd);
    return static_cast<Status>(EOPNOTSUPP);
  }
  handle.fd = fd;
  handle.path = host;
  return kOk;
#else
  return static_cast<Status>(EOPNOTSUPP);
#endif
}

Status file_link(const FileHook& hook, FileHandle& handle, std::string_view path) {
  if (const Status refused = ask_hook(hook, FileOp::link, path); refused != kOk) return refused;
  const std::string host(path);
  if (linkat(AT_FDCWD, descriptor_path(handle.fd).c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return system_error();
  }
  handle.path = host;
  return kOk;
}

Status file_lock(const FileHook& hook, const FileHandle& handle) {
  if (const Status refused = ask_hook(hook, FileOp::lock, handle.path); refused != kOk) return refused;
  while (flock(handle.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return system_error();
  }
  return kOk;
}

Status file_info(const FileHook& hook, const FileHandle& handle, FileInfo& info) {
  if (const Status refused = ask_hook(hook, FileOp::stat, handle.path); refused != kOk) return refused;
  struct stat st {};
  if (fstat(handle.fd, &st) != 0) return system_error();
  info = info_of(st);
  return kOk;
}

// Moves the bytes with `transfer` (a read or a write of the rest) until all
// are moved or one moves none: a partial transfer is resumed, one that a
// signal interrupted is retried. `done` receives the count moved.
template <typename Byte, typename Transfer>
Status transfer_all(std::span<Byte> bytes, std::size_t& done, Transfer transfer) {
  done = 0;
  while (done < bytes.size()) {
    const ssize_t count = transfer(bytes.data() + done, bytes.size() - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      return system_error();
    }
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
  }
  return kOk;
}

Status file_read(const FileHook& hook, const FileHandle& handle, std::span<std::uint8_t> area, std::size_t& count) {
  count = 0;
  if (const Status refused = ask_hook(hook, FileOp::read, handle.path); refused != kOk) return refused;
  return transfer_all(area, count, [&handle](std::uint8_t* at, std::size_t size) { return read(handle.fd, at, size); });
}

Status file_read_at(const FileHook& hook, const FileHandle& handle, std::uint64_t offset, std::span<std::uint8_t> area,
                    std::size_t& count) {
  count = 0;
  if (const Status refused = ask_hook(hook, FileOp::read, handle.path); refused != kOk) return refused;
  const std::uint8_t* const first = area.data();
  return transfer_all(area, count, [&handle, offset, first](std::uint8_t* at, std::size_t size) {
    return pread(handle.fd, at, size, static_cast<off_t>(offset + static_cast<std::uint64_t>(at - first)));
  });
}

// A write that stores nothing ends with the short count.
Status file_write(const FileHook& hook, const FileHandle& handle, std::span<const std::uint8_t> bytes,
                  std::size_t& written) {
  written = 0;
  if (const Status refused = ask_hook(hook, FileOp::write, handle.path); refused != kOk) return refused;
  return transfer_all(bytes, written,
                      [&handle](const std::uint8_t* at, std::size_t size) { return write(handle.fd, at, size); });
}

Status file_truncate(const FileHook& hook, const FileHandle& handle, std::uint64_t size) {
  if (const Status refused = ask_hook(hook, FileOp::truncate, handle.path); refused != kOk) return refused;
  return ftruncate(handle.fd, static_cast<off_t>(size)) != 0 ? system_error() : kOk;
}

// The owner first: changing it may clear the set-id bits the mode then restores.
Status file_copy_mode(const FileHook& hook, const FileHandle& handle, const FileInfo& info) {
  if (const Status refused = ask_hook(hook, FileOp::set_mode, handle.path); refused != kOk) return refused;
  // Only a privileged process may give a file away; anyone else keeps it.
  [[maybe_unused]] const int owned = fchown(handle.fd, static_cast<uid_t>(info.owner), static_cast<gid_t>(info.group));
  return fchmod(handle.fd, static_cast<mode_t>(info.permissions)) != 0 ? system_error() : kOk;
}

// Not retried on EINTR: the host has released the descriptor either way.
Status file_close(const FileHook& hook, FileHandle& handle) {
  if (handle.fd < 0) return static_cast<Status>(EBADF);
  const int fd = handle.fd;
  handle.fd = -1;
  const Status refused = ask_hook(hook, FileOp::close, handle.path);
  const Status status = close(fd) != 0 ? system_error() : kOk;
  return refused != kOk ? refused : status;
}

// Describes a path by `look` (stat, or lstat for the entry itself).
static Status describe_path(const FileHook& hook, std::string_view path, FileInfo& info,
                            int (*look)(const char*, struct stat*)) {
  if (const Status refused = ask_hook(hook, FileOp::stat, path); refused != kOk) return refused;
  const std::string host(path);
  struct stat st {};
  if (look(host.c_str(), &st) != 0) return system_error();
  info = info_of(st);
  return kOk;
}

Status path_info(const FileHook& hook, std::string_view path, FileInfo& info) {
  return describe_path(hook, path, info, stat);
}

Status entry_info(const FileHook& hook, std::string_view path, FileInfo& info) {
  return describe_path(hook, path, info, lstat);
}

Status read_link(const FileHook& hook, std::string_view path, std::string& contents) {
  if (const Status refused = ask_hook(hook, FileOp::stat, path); refused != kOk) return refused;
  const std::string host(path);
  std::string buffer(PATH_MAX, '\0');
  const ssize_t count = readlink(host.c_str(), buffer.data(), buffer.size());
  if (count < 0) return system_error();
  if (static_cast<std::size_t>(count) >= buffer.size()) return static_cast<Status>(ENAMETOOLONG);
  buffer.resize(static_cast<std::size_t>(count));
  contents = std::move(buffer);
  return kOk;
}

Status list_directory(const FileHook& hook, std::string_view directory, std::string_view prefix,
                      std::string_view suffix, std::vector<std::string>& names) {
  if (const Status refused = ask_hook(hook, FileOp::list, directory); refused != kOk) return refused;
  const std::string host(directory);
  DIR* dir = opendir(host.empty() ? "." : host.c_str());
  if (dir == nullptr) return system_error();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix)) {
      names.emplace_back(name);
    }
  }
  closedir(dir);
  return kOk;
}

// Asked with the effective ids, the ones the writes will be made with.
Status path_writable(const FileHook& hook, std::string_view path) {
  if (const Status refused = ask_hook(hook, FileOp::stat, path); refused != kOk) return refused;
  const std::string host(path);
  return faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) != 0 ? system_error() : kOk;
}

Status real_path(const FileHook& hook, std::string_view path, std::string& resolved) {
  if (const Status refused = ask_hook(hook, FileOp::stat, path); refused != kOk) return refused;
  const std::string host(path);
  const std::unique_ptr<char, decltype(&std::free)> full(realpath(host.c_str(), nullptr), &std::free);
  if (!full) return system_error();
  resolved = full.get();
  return kOk;
}

Status path_rename(const FileHook& hook, std::string_view from, std::string_view to) {
  if (const Status refused = ask_hook(hook, FileOp::rename, to); refused != kOk) return refused;
  const std::string old_path(from);
  const std::string new_path(to);
  return std::rename(old_path.c_str(), new_path.c_str()) != 0 ? system_error() : kOk;
}

Status path_remove(const FileHook& hook, const std::string& path) {
  if (const Status refused = ask_hook(hook, FileOp::remove, path); refused != kOk) return refused;
  return unlink(path.c_str()) != 0 ? system_error() : kOk;
}

}  // namespace quorc::io
