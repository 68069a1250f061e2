// What the command line asked for; set once per run.
#pragma once
#include <cstdint>
#include <string>

namespace quorc {

// Paths are never cut.
inline constexpr std::size_t kOptionTextMax = 40;

struct RunSettings {
  std::string source_file_name;   // as given; shown upper-cased
  std::string output_directory;   // from -P as given, ends in a backslash or colon, or empty
  bool debug_mode = false;        // -D was given with a valid address
  std::uint16_t debug_pc = 0;     // the code address given with -D
  std::string debug_macro_name;   // the macro named after -D, upper case, up to 8
};

}  // namespace quorc
