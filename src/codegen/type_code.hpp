// The value types of the language, as the code names them.
#pragma once
#include <cstdint>

namespace quorc {

enum class TypeCode : std::uint8_t { string = 1, integer = 2, real = 5, character = 7 };

}  // namespace quorc
