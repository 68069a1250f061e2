/*
 * Makes byte sources as closures over an open file or a text, and opens files by their DOS-style
 * names. The file sources fill the caller's area and hand out its front, while the memory source
 * points into the text and copies nothing. Their place is kept by the descriptor, a captured
 * offset or a captured count.
 */
#include "io/byte_source.hpp"

#include <algorithm>
#include <cstddef>

#include "io/dos_path.hpp"

namespace quorc::io {

ByteSource file_bytes(const FileHook& hook, const FileHandle& handle) {
  // The hook is captured by reference like the handle, so it too must outlive the source.
  return [&hook, &handle](std::span<std::uint8_t> area, std::span<const std::uint8_t>& bytes) {
    std::size_t count = 0;
    const Status status = file_read(hook, handle, area, count);
    bytes = status == kOk ? area.first(count) : std::span<const std::uint8_t>{};
    return status;
  };
}

ByteSource file_bytes_at(const FileHook& hook, const FileHandle& handle, std::uint64_t offset) {
  return [&hook, &handle, offset](std::span<std::uint8_t> area, std::span<const std::uint8_t>& bytes) mutable {
    std::size_t count = 0;
    const Status status = file_read_at(hook, handle, offset, area, count);
    bytes = status == kOk ? area.first(count) : std::span<const std::uint8_t>{};
    offset += count;
    return status;
  };
}

ByteSource memory_bytes(std::string_view text) {
  return [text, taken = std::size_t{0}](std::span<std::uint8_t> area, std::span<const std::uint8_t>& bytes) mutable {
    // Ten bytes through an area of four come as 4, 4, 2 and then 0, still with kOk.
    const std::size_t count = std::min(area.size(), text.size() - taken);
    bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()) + taken, count);
    taken += count;
    return kOk;
  };
}

Status open_named_file(const FileHook& hook, std::string_view name, FileHandle& handle, FileInfo& info) {
  return file_open_regular(hook, host_path(hook, name, PathUse::open_existing), handle, info);
}

}  // namespace quorc::io
