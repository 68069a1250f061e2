// The macro being compiled: its record head and the code buffer that every
// macro of the run reuses. The head's code length is the code position.
#pragma once
#include <cstdint>
#include <vector>

#include "mac/record.hpp"

namespace quorc {

struct CurrentMacro {
  mac::RecordHead header;
  std::vector<std::uint8_t> code;  // the CodeBuffer, code_buffer_size bytes
};

}  // namespace quorc
