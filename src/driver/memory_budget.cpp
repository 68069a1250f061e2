#include "driver/memory_budget.hpp"

#include <cmath>

namespace quorc {

std::uint16_t code_buffer_size_for(std::size_t largest_block) {
  // Round half up, as the budget has always done; large pools never reach
  // the floating-point range where this loses precision before the cap.
  if (largest_block >= 2 * static_cast<std::size_t>(kMaxBufferSize)) return kMaxBufferSize;
  const auto size = static_cast<std::size_t>(std::lround(static_cast<double>(largest_block) * 0.7));
  return size > kMaxBufferSize ? kMaxBufferSize : static_cast<std::uint16_t>(size);
}

std::uint16_t source_buffer_size_for(std::size_t largest_block) {
  const std::size_t half = largest_block / 2;
  // The threshold is 32,367, not 32,767: halves just below the cap are
  // rounded up to it as well.
  if (half > 32367) return kMaxBufferSize;
  if (half < kMinSourceBuffer) return kMinSourceBuffer;
  return static_cast<std::uint16_t>(half);
}

std::int32_t code_limit_for(std::uint16_t code_buffer_size) {
  return static_cast<std::int32_t>(code_buffer_size) - kCodeReserve;
}

bool take_from_pool(MemoryPool& pool, std::size_t bytes) {
  if (!pool.free_bytes) return true;
  if (*pool.free_bytes < bytes) return false;
  *pool.free_bytes -= bytes;
  return true;
}

std::size_t largest_free_block(const MemoryPool& pool) {
  return pool.free_bytes ? *pool.free_bytes : kUnboundedMemory;
}

}  // namespace quorc
