// State of the expression compiler for the expression in hand.
#pragma once
#include <cstdint>

namespace quorc {

// Levels of "(" an expression may open, parentheses and function-call
// argument lists together; each level costs a few stack frames.
inline constexpr std::uint16_t kMaxExpressionNesting = 200;

struct ExpressionState {
  std::uint16_t nesting = 0;  // levels of "(" open around the current operand
};

}  // namespace quorc
