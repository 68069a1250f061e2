// What the command line asked for; set once per run.
#pragma once
#include <cstdint>
#include <string>

#include "parse/debug_watch.hpp"

namespace quorc {

// The -D address is read from the first 40 characters after the option
// letters; paths are never cut.
inline constexpr std::size_t kOptionTextMax = 40;

// --color: whether the diagnostics stream is coloured.
enum class ColorChoice : std::uint8_t { automatic, always, never };

struct RunSettings {
  std::string source_file_name;   // as given; shown upper-cased
  std::string output_directory;   // from -P as given, ends in a backslash or colon, or empty
  DebugWatch debug;               // what -D asked for
  ColorChoice color = ColorChoice::automatic;
};

}  // namespace quorc
