// The value types of the language and the kinds of argument that functions
// and commands take, as the code and the language tables name them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace quorc {

enum class TypeCode : std::uint8_t { string = 1, integer = 2, real = 5, character = 7 };

// Every type code is below this, so that a table by type code is one load.
inline constexpr std::size_t kTypeCodeSpace = 8;

// The word a listing names a type by.
constexpr std::string_view type_name(TypeCode type) {
  switch (type) {
    case TypeCode::string: return "string";
    case TypeCode::integer: return "integer";
    case TypeCode::real: return "real";
    case TypeCode::character: return "character";
  }
  return "?";
}

// 1, 2, 5, 7: a value of the TypeCode with that byte; 3, 4, 6, 8: a declared
// variable of string, integer, real or character type, passed as its slot.
enum class ArgType : std::uint8_t {
  string = 1,
  integer = 2,
  string_var = 3,
  integer_var = 4,
  real = 5,
  real_var = 6,
  character = 7,
  character_var = 8,
};

inline constexpr std::size_t kMaxArguments = 8;

// The argument types of a function or command, in argument order.
struct ArgList {
  std::array<ArgType, kMaxArguments> types{};
  std::uint8_t count = 0;

  constexpr ArgList() = default;
  constexpr ArgList(std::initializer_list<ArgType> list) {
    for (const ArgType type : list) types[count++] = type;
  }
};

// The type of variable a by-reference argument names; none for a value.
constexpr std::optional<TypeCode> referenced_type(ArgType arg) {
  switch (arg) {
    case ArgType::string_var: return TypeCode::string;
    case ArgType::integer_var: return TypeCode::integer;
    case ArgType::real_var: return TypeCode::real;
    case ArgType::character_var: return TypeCode::character;
    case ArgType::string:
    case ArgType::integer:
    case ArgType::real:
    case ArgType::character: break;
  }
  return std::nullopt;
}

// The TypeCode a value argument's expression must have: the same byte.
constexpr TypeCode value_type(ArgType arg) { return static_cast<TypeCode>(arg); }

// An argument as the reference and the editor tools name it: a value of a
// type ("integer"), or a variable of a type passed by reference ("integer
// variable").
inline std::string arg_name(ArgType arg) {
  if (const std::optional<TypeCode> type = referenced_type(arg)) return std::string(type_name(*type)) + " variable";
  return std::string(type_name(value_type(arg)));
}

}  // namespace quorc
