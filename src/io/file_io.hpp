// Unbuffered file services on host paths, used to read the source and to
// write compiled macro files beside their targets. Every operation asks the
// file hook first and answers 0 or the system's error code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_hook.hpp"
#include "io/status.hpp"

namespace quorc::io {

struct FileHandle {
  int fd = -1;
  std::string path;  // the host path it was opened by, shown to the hook
};

// What the system says about a file: its identity, permissions and kind.
struct FileInfo {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t permissions = 0;  // the mode's permission bits, set-id and sticky bits included
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  bool regular = false;
  bool link = false;              // a symbolic link itself (entry_info only)
  std::uint64_t size = 0;         // bytes, when it was looked at
};

// True when both describe the same file: same device, same inode.
bool same_file(const FileInfo& a, const FileInfo& b);

// Opens an existing regular file for reading and describes it; a directory,
// a FIFO or a device is refused. The handle is untouched on failure.
Status file_open_regular(const FileHook& hook, std::string_view path, FileHandle& handle, FileInfo& info);
// Creates a file that must not exist yet, for writing, with mode 0666 less the umask.
Status file_create_new(const FileHook& hook, std::string_view path, FileHandle& handle);
// Creates a file without a name in `directory` (which the hook is shown),
// for writing, with mode 0666 less the umask, that file_link can name later.
// EOPNOTSUPP when the file system or the host cannot do both.
Status file_create_unnamed(const FileHook& hook, std::string_view directory, FileHandle& handle);
// Gives an open file made by file_create_unnamed the name `path`, which must
// not exist yet; the handle then names it.
Status file_link(const FileHook& hook, FileHandle& handle, std::string_view path);
// Takes the exclusive advisory lock of the open file without waiting:
// EWOULDBLOCK while another open of it holds the lock. The lock ends when
// the handle is closed.
Status file_lock(const FileHook& hook, const FileHandle& handle);
// Describes the open file.
Status file_info(const FileHook& hook, const FileHandle& handle, FileInfo& info);
// Reads until `area` is full or the file ends; `count` receives the bytes
// delivered, so a short count means the end of the file.
Status file_read(const FileHook& hook, const FileHandle& handle, std::span<std::uint8_t> area, std::size_t& count);
// The same from `offset` in the file on, the file position left as it was,
// so that a second reader of the file does not move the first.
Status file_read_at(const FileHook& hook, const FileHandle& handle, std::uint64_t offset, std::span<std::uint8_t> area,
                    std::size_t& count);
// Writes the bytes at the file position; `written` receives the count stored.
Status file_write(const FileHook& hook, const FileHandle& handle, std::span<const std::uint8_t> bytes,
                  std::size_t& written);
// Cuts the file to `size` bytes; the file position is left as it was.
Status file_truncate(const FileHook& hook, const FileHandle& handle, std::uint64_t size);
// Gives the file the owner and group of `info` where the system allows it,
// then its permissions.
Status file_copy_mode(const FileHook& hook, const FileHandle& handle, const FileInfo& info);
// Closes the handle once (and marks it closed); a closed handle answers EBADF.
Status file_close(const FileHook& hook, FileHandle& handle);

// Describes the file a path means, symbolic links followed.
Status path_info(const FileHook& hook, std::string_view path, FileInfo& info);
// Describes the entry itself: a symbolic link is described as a link.
Status entry_info(const FileHook& hook, std::string_view path, FileInfo& info);
// What a symbolic link holds, as written in it; EINVAL for an entry that is no link.
Status read_link(const FileHook& hook, std::string_view path, std::string& contents);
// The names in a directory that start with `prefix` and end with `suffix`.
Status list_directory(const FileHook& hook, std::string_view directory, std::string_view prefix,
                      std::string_view suffix, std::vector<std::string>& names);
// 0 when this process may write the existing file.
Status path_writable(const FileHook& hook, std::string_view path);
// The absolute path of an existing file with every symbolic link resolved.
Status real_path(const FileHook& hook, std::string_view path, std::string& resolved);
// Moves `from` over `to` in one step; `to` names the path replaced.
Status path_rename(const FileHook& hook, std::string_view from, std::string_view to);
// Allocates nothing, so that a run out of memory can still clear up.
Status path_remove(const FileHook& hook, const std::string& path);

}  // namespace quorc::io
