// An opt-in look at where each statement of a macro begins, for tools that
// show the code beside its source. Nothing is asked of it unless it is set.
#pragma once
#include <cstdint>
#include <functional>

#include "diag/diagnostics.hpp"

namespace quorc {

struct StatementStart {
  std::uint16_t address = 0;    // the code address the statement's code begins at
  Position position;            // its first token, as -D reports it
};

using StatementObserver = std::function<void(const StatementStart&)>;

}  // namespace quorc
