// Limits of a macro that the compiler enforces and that a tool rebuilding a
// source from compiled code must respect too, or its source would not compile.
#pragma once
#include <cstddef>

namespace quorc {

inline constexpr std::size_t kMaxNesting = 50;     // WHILE, IF and ELSE blocks open at once
inline constexpr std::size_t kMaxVariables = 200;  // variables one macro declares

}  // namespace quorc
