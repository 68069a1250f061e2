// The binary operators, one row per operator name and operand type. There is
// no precedence: operators apply from left to right, chosen by the type of
// the value on their left.
#pragma once
#include <array>

#include "tables/rows.hpp"

namespace quorc {

inline constexpr std::array<OperatorRow, 33> kOperatorTable = {{
    {"=", 2, 2, 0x0F},
    {"=", 1, 2, 0x12},
    {"<>", 2, 2, 0x0E},
    {"<>", 1, 2, 0x13},
    {"+", 2, 2, 0x14},
    {"+", 1, 1, 0x18},
    {"-", 2, 2, 0x15},
    {">", 2, 2, 0x0A},
    {"<", 2, 2, 0x0B},
    {"<=", 2, 2, 0x0D},
    {">=", 2, 2, 0x0C},
    {"*", 2, 2, 0x16},
    {"/", 2, 2, 0x17},
    {"AND", 2, 2, 0x10},
    {"OR", 2, 2, 0x11},
    {"+", 5, 5, 0x1F},
    {"=", 5, 2, 0x2A},
    {"-", 5, 5, 0x20},
    {"*", 5, 5, 0x21},
    {"/", 5, 5, 0x22},
    {">", 5, 2, 0x25},
    {">", 1, 2, 0x7A},
    {"<", 5, 2, 0x26},
    {"<", 1, 2, 0x7B},
    {"<=", 5, 2, 0x28},
    {"<=", 1, 2, 0x7D},
    {">=", 5, 2, 0x27},
    {">=", 1, 2, 0x7C},
    {"<>", 5, 2, 0x29},
    {"SHL", 2, 2, 0x2D},
    {"SHR", 2, 2, 0x2E},
    {"MOD", 2, 2, 0x2F},
    {"XOR", 2, 2, 0x7E},
}};

}  // namespace quorc
