// Unbuffered file services by handle, used to write compiled macro files.
// Every operation answers 0 or the system's error code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/status.hpp"

namespace quorc::io {

struct FileHandle {
  int fd = -1;
};

inline constexpr int kAccessWriteOnly = 1;

// Creates the file, or truncates an existing one to length 0; open for writing.
Status file_create(std::string_view name, FileHandle& handle);
// Opens an existing file; fails when it does not exist.
Status file_open(std::string_view name, int access_mode, FileHandle& handle);
// Moves the file position to the end of the file.
Status file_seek_end(FileHandle handle);
// Writes the bytes at the file position; `written` receives the count stored.
Status file_write(FileHandle handle, std::span<const std::uint8_t> bytes, std::size_t& written);
// Closes the handle (and marks it closed).
Status file_close(FileHandle& handle);

}  // namespace quorc::io
