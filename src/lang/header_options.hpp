// The header options of a macro that name a value of its record: the flags,
// each a bit of the flags byte, and the modes the editor may start it from.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace quorc {

struct FlagOption {
  std::string_view name;
  std::uint8_t bit;
};

inline constexpr std::array kFlagOptions = {
    FlagOption{"TRANS", 0x80}, FlagOption{"HIDDEN", 0x40}, FlagOption{"PERM", 0x04},
    FlagOption{"TRANS2", 0x10}, FlagOption{"DUMP", 0x20},
};

struct ModeOption {
  std::string_view name;
  std::uint8_t mode;
};

// After FROM.
inline constexpr std::array kModeOptions = {
    ModeOption{"EDIT", 0}, ModeOption{"DOS_SHELL", 1}, ModeOption{"ALL", 0xFF},
};

}  // namespace quorc
