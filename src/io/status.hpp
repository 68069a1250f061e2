// Outcome of a file operation: 0 success, -1 end of file, otherwise the
// system's error code. File operations never end the program.
#pragma once
#include <cstdint>
#include <string>

namespace quorc::io {

using Status = std::int16_t;
inline constexpr Status kOk = 0;
inline constexpr Status kEndOfFile = -1;

// The system's words for a status, for the diagnostics stream.
std::string reason(Status status);

}  // namespace quorc::io
