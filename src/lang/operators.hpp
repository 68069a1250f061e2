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
inline constexpr std::array<OperatorRow, 33> kOperatorTable = [] {
  using enum TypeCode;
  return std::array<OperatorRow, 33>{{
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
  }};
}();

// The operator of that name for operands of the left value's type, or none.
constexpr const OperatorRow* find_operator(std::string_view name, TypeCode left) {
  return find_first(std::span<const OperatorRow>(kOperatorTable),
                    [=](const OperatorRow& row) { return row.operand == left && same_name(row.name, name); });
}

// The operator whose opcode is `opcode`, or none.
constexpr const OperatorRow* find_operator_by_opcode(std::uint8_t opcode) {
  return find_first(std::span<const OperatorRow>(kOperatorTable),
                    [=](const OperatorRow& row) { return row.opcode == opcode; });
}

}  // namespace quorc
