// The variables of a macro: each has a type and a slot, its 1-based number
// within the type, which is how the code addresses it.
#pragma once
#include <cstdint>
#include <string_view>

#include "codegen/code.hpp"
#include "codegen/macro_tables.hpp"
#include "lang/table_search.hpp"
#include "lang/types.hpp"

namespace quorc {

struct VariableRef {
  std::uint8_t slot = 0;  // 0: no such variable
  TypeCode type = TypeCode::integer;
  std::uint16_t number = 0;  // its place among the macro's declarations, from 1
};

// Adds a variable of the given type; errors are reported.
void declare_variable(MacroCode& code, std::string_view name, TypeCode type);
// The first variable of exactly that name, or slot 0.
VariableRef find_variable(const MacroCode& code, std::string_view name);
// The same for a name hashed already. Inline: nearly every operand and
// many statements ask it.
inline VariableRef find_variable(const MacroCode& code, const NameKey& key) {
  const MacroTables& tables = code.tables;
  const std::uint16_t number = tables.variable_index[name_slot(tables.variable_index, tables.variables, key)];
  if (number == 0) return {};
  const Variable& v = tables.variables[number - 1u];
  return VariableRef{v.slot, v.type, number};
}
// The variable that a word of the source names: only its first 20
// characters count.
inline VariableRef find_word_variable(const MacroCode& code, const NameKey& word) {
  if (word.name.size() > kIdentifierMax) return find_variable(code, word.name.substr(0, kIdentifierMax));
  return find_variable(code, word);
}
// Gives the code prefix the variable counts of the macro.
void write_code_prefix(MacroCode& code);

// Releases the labels and variables at the end of a macro.
void release_macro_tables(MacroCode& code);

}  // namespace quorc
