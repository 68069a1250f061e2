// The per-macro tables: labels, the references waiting for a label's address,
// and variables. Reserved once at start-up, emptied for every macro.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lang/types.hpp"

namespace quorc {

inline constexpr std::size_t kMaxLabels = 500;
inline constexpr std::size_t kMaxFixups = 2000;
inline constexpr std::size_t kMaxVariables = 200;
inline constexpr std::uint16_t kMaxSlot = 255;
inline constexpr std::size_t kNameMax = 20;
inline constexpr std::uint16_t kUndefinedAddress = 0xFFFF;

struct Label {
  std::uint16_t address = kUndefinedAddress;
  std::string name;  // upper case, up to 20 characters
  bool defined = false;
};

struct Variable {
  TypeCode type = TypeCode::integer;
  std::uint8_t slot = 0;  // 1-based number within its type
  std::string name;       // as declared, cut to 20 characters
};

struct MacroTables {
  std::vector<Label> labels;                   // numbered from 1
  std::vector<std::uint16_t> fixups;           // code positions of label numbers
  std::vector<Variable> variables;             // in declaration order
  std::array<std::uint16_t, 4> slot_counts{};  // string, integer, real, character
};

}  // namespace quorc
