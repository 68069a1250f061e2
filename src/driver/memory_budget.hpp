// Sizes of the code buffer and the source block, chosen at start-up from the
// memory that is free, and the start-up allocations that use them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "codegen/macro_tables.hpp"
#include "lang/limits.hpp"

namespace quorc {

inline constexpr std::uint16_t kMaxBufferSize = 32767;
inline constexpr std::int32_t kCodeReserve = 256;
inline constexpr std::uint16_t kMinSourceBuffer = 500;
// The largest address code can have: the last byte below the emit limit of
// the largest code buffer.
inline constexpr std::uint16_t kLargestCodeAddress = kMaxBufferSize - kCodeReserve - 1;
inline constexpr std::size_t kUnboundedMemory = std::numeric_limits<std::size_t>::max();

// Bytes the fixed per-macro tables occupy, as laid out for the editor's host.
// A name takes its characters and a length byte; an address or a fixup two
// bytes, a flag, a slot or a type one.
inline constexpr std::size_t kNameFieldBytes = kIdentifierMax + 1;
inline constexpr std::size_t kFixupListBytes = kMaxFixups * 2;
inline constexpr std::size_t kLabelTableBytes = kMaxLabels * (2 + kNameFieldBytes + 1);
inline constexpr std::size_t kVariableTableBytes = kMaxVariables * (1 + 1 + kNameFieldBytes);

// 70 per cent of the largest free block, rounded, capped at 32,767.
std::uint16_t code_buffer_size_for(std::size_t largest_block);
// Half of the largest free block, with 32,767 above 32,367 and 500 at least.
std::uint16_t source_buffer_size_for(std::size_t largest_block);
// The emit limit: the code buffer less its 256-byte reserve.
std::int32_t code_limit_for(std::uint16_t code_buffer_size);

// The free memory a run starts with. Unset means the host's, which is treated
// as unbounded; tests set a small pool to watch the budget and its failures.
struct MemoryPool {
  std::optional<std::size_t> free_bytes;
};

// Takes `bytes` from the pool; false when the largest free block is smaller.
bool take_from_pool(MemoryPool& pool, std::size_t bytes);
// The largest block the pool can supply now.
std::size_t largest_free_block(const MemoryPool& pool);

}  // namespace quorc
