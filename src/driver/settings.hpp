// What the command line asked for; set once per run.
#pragma once
#include <cstdint>
#include <string>

#include "parse/debug_watch.hpp"

namespace quorc {

// The -D address is read from the first 40 characters after the option
// letters; paths are never cut.
inline constexpr std::size_t kOptionTextMax = 40;

struct RunSettings {
  std::string source_file_name;   // as given; shown upper-cased
  std::string output_directory;   // from -P as given, ends in a backslash or colon, or empty
  DebugWatch debug;               // what -D asked for
};

}  // namespace quorc
