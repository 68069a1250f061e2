// The -D watch: while the macro it names is compiled, the statement loop and
// the expression loop ask whether its code has reached the address that the
// editor reported a run-time error at.
#pragma once
#include <cstdint>
#include <string>

namespace quorc {

struct DebugWatch {
  bool on = false;          // -D was given with a valid address
  std::uint16_t pc = 0;     // the code address given with -D
  std::string macro_name;   // the macro named after -D, upper case, up to 8 characters
};

// Whether the watch looks at the macro of this name.
bool watches(const DebugWatch& watch, std::string_view macro_name);

}  // namespace quorc
