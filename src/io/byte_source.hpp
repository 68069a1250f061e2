// Where the line reader's bytes come from: an open file, or text in memory
// (a buffer an editor holds, a test's source), so that the scanner above it
// reads both alike.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "io/file_hook.hpp"
#include "io/file_io.hpp"
#include "io/status.hpp"

namespace quorc::io {

// Each call hands out the next bytes in `bytes`: read into `area`, or lying
// in memory of the source's own that stays valid until the next call; never
// more than area.size() of them, and fewer only when there are no more. A
// status other than 0 is a read error, and nothing is handed out.
using ByteSource = std::function<Status(std::span<std::uint8_t> area, std::span<const std::uint8_t>& bytes)>;

// The bytes of an open file, read through the hook. The handle must outlive
// the source.
ByteSource file_bytes(const FileHook& hook, const FileHandle& handle);

// The bytes of an open file from `offset` on, read without moving its file
// position; the handle must outlive the source.
ByteSource file_bytes_at(const FileHook& hook, const FileHandle& handle, std::uint64_t offset);

// The bytes of `text`, which must outlive the source.
ByteSource memory_bytes(std::string_view text);

// Opens the existing regular file that a name means on this host (looked up
// as written, then in upper case, then ignoring case) for reading.
Status open_named_file(const FileHook& hook, std::string_view name, FileHandle& handle, FileInfo& info);

}  // namespace quorc::io
