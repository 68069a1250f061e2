// State of the statement compiler for the macro in hand.
#pragma once
#include <array>
#include <cstdint>

namespace quorc {

inline constexpr std::size_t kMaxNesting = 50;

enum class BlockKind : std::uint8_t { while_block = 0, if_block = 1, else_block = 3 };

// An open WHILE, IF or ELSE block.
struct NestEntry {
  BlockKind kind = BlockKind::while_block;
  std::uint16_t loop_start = 0;  // where a WHILE's condition begins
  std::uint16_t patch_at = 0;    // the jump target to fill in when the block ends
};

struct StatementState {
  bool end_macro_seen = false;                 // the statement loop met END_MACRO
  std::uint16_t nest_depth = 0;                // blocks open; entries 1 to nest_depth
  std::array<NestEntry, kMaxNesting + 1> nest_stack{};  // entry 0 unused
};

}  // namespace quorc
