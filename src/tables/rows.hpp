// The record layouts of the language tables. Each table is a constexpr array
// of these rows kept in its fixed order: a lookup takes the first row whose
// name matches, so the order is part of the language.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace quorc {

inline constexpr std::size_t kMaxArguments = 8;

// ArgType bytes: 1, 2, 5, 7 a value of that TypeCode; 3, 4, 6, 8 a string,
// integer, real or character variable passed as its slot.
using ArgType = std::uint8_t;

// The argument types of a function or command, in argument order.
struct ArgList {
  std::array<ArgType, kMaxArguments> types{};
  std::uint8_t count = 0;

  constexpr ArgList() = default;
  constexpr ArgList(std::initializer_list<ArgType> list) {
    for (const ArgType type : list) types[count++] = type;
  }
};

enum class FunctionKind : std::uint8_t { function = 0, constant = 3 };

// A function, or a named constant whose value is prefix * 256 + code.
struct FunctionRow {
  std::string_view name;
  FunctionKind kind;
  std::uint8_t result;  // TypeCode of the value: 1, 2 or 5
  ArgList args;
  std::uint8_t prefix;  // page prefix emitted before the code, 0 for none
  std::uint8_t code;
};

enum class CommandKind : std::uint8_t {
  own_opcode = 0,  // its own opcode after its arguments
  simple = 1,      // the editor-command opcode 92 and the command number
};

struct CommandRow {
  std::string_view name;
  CommandKind kind;
  ArgList args;
  std::uint8_t prefix;  // page prefix emitted before the code, 0 for none
  std::uint8_t code;    // opcode, or the command number of a simple command
};

struct SysVarRow {
  std::string_view name;
  std::uint8_t type;        // TypeCode: 1, 2 or 5
  std::uint8_t prefix;      // page prefix shared by both codes, 0 for none
  std::uint8_t read_code;
  std::uint8_t write_code;
};

// Two bytes: the character byte, then the scan-code byte. 00 00 is no key.
struct KeyCode {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend constexpr bool operator==(KeyCode, KeyCode) = default;
};

struct KeyRow {
  std::string_view name;
  KeyCode plain;
  KeyCode shift;
  KeyCode ctrl;
  KeyCode alt;
};

// A binary operator for one operand type: both operands have `operand`.
struct OperatorRow {
  std::string_view name;
  std::uint8_t operand;  // TypeCode of both operands
  std::uint8_t result;   // TypeCode of the value
  std::uint8_t opcode;
};

}  // namespace quorc
