// The variables of a macro: each has a type and a slot, its 1-based number
// within the type, which is how the code addresses it.
#pragma once
#include <cstdint>
#include <string_view>

#include "lang/types.hpp"

namespace quorc {

struct MacroCode;

struct VariableRef {
  std::uint8_t slot = 0;  // 0: no such variable
  TypeCode type = TypeCode::integer;
  std::uint16_t number = 0;  // its place among the macro's declarations, from 1
};

// Adds a variable of the given type; errors are reported.
void declare_variable(MacroCode& code, std::string_view name, TypeCode type);
// The first variable of exactly that name, or slot 0.
VariableRef find_variable(const MacroCode& code, std::string_view name);
// Gives the code prefix the variable counts of the macro.
void write_code_prefix(MacroCode& code);

// Releases the labels and variables at the end of a macro.
void release_macro_tables(MacroCode& code);

}  // namespace quorc
