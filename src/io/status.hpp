// Outcome of a file operation: 0 success, -1 end of file, otherwise the
// system's error code. File operations never end the program.
#pragma once
#include <cstdint>

namespace quorc::io {

using Status = std::int16_t;
inline constexpr Status kOk = 0;
inline constexpr Status kEndOfFile = -1;

}  // namespace quorc::io
