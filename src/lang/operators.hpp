// The binary operators, one row per operator name and operand type. There is
// no precedence: operators apply from left to right, chosen by the type of
// the value on their left.
#pragma once
#include <array>
#include <span>
#include <cstdint>
#include <string_view>

#include "lang/table_search.hpp"
#include "lang/types.hpp"

namespace quorc {

// A binary operator for one operand type: both operands have `operand`.
struct OperatorRow {
  std::string_view name;
  TypeCode operand;  // the type of both operands
  TypeCode result;   // the type of the value
  std::uint8_t opcode;
};

// name, operand type, result type, opcode
inline constexpr std::array kOperatorTable = [] {
  using enum TypeCode;
  return std::to_array<OperatorRow>({
    {"=",   integer, integer, 0x0F},
    {"=",   string,  integer, 0x12},
    {"<>",  integer, integer, 0x0E},
    {"<>",  string,  integer, 0x13},
    {"+",   integer, integer, 0x14},
    {"+",   string,  string,  0x18},
    {"-",   integer, integer, 0x15},
    {">",   integer, integer, 0x0A},
    {"<",   integer, integer, 0x0B},
    {"<=",  integer, integer, 0x0D},
    {">=",  integer, integer, 0x0C},
    {"*",   integer, integer, 0x16},
    {"/",   integer, integer, 0x17},
    {"AND", integer, integer, 0x10},
    {"OR",  integer, integer, 0x11},
    {"+",   real,    real,    0x1F},
    {"=",   real,    integer, 0x2A},
    {"-",   real,    real,    0x20},
    {"*",   real,    real,    0x21},
    {"/",   real,    real,    0x22},
    {">",   real,    integer, 0x25},
    {">",   string,  integer, 0x7A},
    {"<",   real,    integer, 0x26},
    {"<",   string,  integer, 0x7B},
    {"<=",  real,    integer, 0x28},
    {"<=",  string,  integer, 0x7D},
    {">=",  real,    integer, 0x27},
    {">=",  string,  integer, 0x7C},
    {"<>",  real,    integer, 0x29},
    {"SHL", integer, integer, 0x2D},
    {"SHR", integer, integer, 0x2E},
    {"MOD", integer, integer, 0x2F},
    {"XOR", integer, integer, 0x7E},
  });
}();

// The rows of one operator name, by the code of the operand type.
struct OperatorName {
  std::string_view name;
  std::array<std::uint8_t, kTypeCodeSpace> rows{};  // 1-based rows of kOperatorTable, the first of each type; 0 for none
};

// How many different names the operator table has.
constexpr std::size_t count_operator_names() {
  std::size_t count = 0;
  for (std::size_t i = 0; i < kOperatorTable.size(); ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < i; ++j) seen = seen || kOperatorTable[j].name == kOperatorTable[i].name;
    if (!seen) ++count;
  }
  return count;
}

// Every operator name once, with its rows; built at compile time so that an
// operator is found by one hashed lookup instead of a pass over the table.
inline constexpr std::array<OperatorName, count_operator_names()> kOperatorNames = [] {
  std::array<OperatorName, count_operator_names()> names{};
  std::size_t used = 0;
  for (std::size_t i = 0; i < kOperatorTable.size(); ++i) {
    const OperatorRow& row = kOperatorTable[i];
    std::size_t at = 0;
    while (at < used && names[at].name != row.name) ++at;
    if (at == used) names[used++].name = row.name;
    std::uint8_t& slot = names[at].rows[static_cast<std::size_t>(row.operand)];
    if (slot == 0) slot = static_cast<std::uint8_t>(i + 1);
  }
  return names;
}();
inline constexpr NameIndex<kOperatorNames.size()> kOperatorNameIndex = build_name_index(kOperatorNames);

// The names of one character by that character, as 1-based entries of
// kOperatorNames (0 for none): most operators are found without a hash.
static_assert(kOperatorNames.size() < 256);
inline constexpr std::array<std::uint8_t, 256> kOneCharOperatorNames = [] {
  std::array<std::uint8_t, 256> entries{};
  for (std::size_t i = 0; i < kOperatorNames.size(); ++i) {
    const std::string_view name = kOperatorNames[i].name;
    if (name.size() == 1) entries[static_cast<unsigned char>(name.front())] = static_cast<std::uint8_t>(i + 1);
  }
  return entries;
}();

// The entry of kOperatorNames named `name`, or none.
constexpr const OperatorName* find_operator_name(std::string_view name) {
  if (name.size() != 1) return find_indexed(kOperatorNames, kOperatorNameIndex, name);
  const std::uint8_t entry = kOneCharOperatorNames[static_cast<unsigned char>(name.front())];
  return entry == 0 ? nullptr : &kOperatorNames[entry - 1u];
}

// The operator of that name for operands of the left value's type, or none.
constexpr const OperatorRow* find_operator(std::string_view name, TypeCode left) {
  const OperatorName* entry = find_operator_name(name);
  const auto type = static_cast<std::size_t>(left);
  if (entry == nullptr || type >= kTypeCodeSpace || entry->rows[type] == 0) return nullptr;
  return &kOperatorTable[entry->rows[type] - 1u];
}

// The operator whose opcode is `opcode`, or none.
constexpr const OperatorRow* find_operator_by_opcode(std::uint8_t opcode) {
  return find_first(std::span<const OperatorRow>(kOperatorTable),
                    [=](const OperatorRow& row) { return row.opcode == opcode; });
}

}  // namespace quorc
