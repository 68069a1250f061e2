// State of the statement compiler for the macro in hand.
#pragma once
#include <cstdint>

namespace quorc {

struct StatementState {
  bool end_macro_seen = false;    // the statement loop met END_MACRO
  std::uint16_t nest_depth = 0;   // blocks opened and not yet closed
};

}  // namespace quorc
