/*
 * Numbers a macro's variables separately for each type and keeps them in the macro's tables.
 * declare_variable raises the type's counter and uses it as the new slot. write_code_prefix copies
 * the counters into the code header, so it belongs after the last declaration.
 */
#include "codegen/variables.hpp"

#include "codegen/code.hpp"
#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// The slot counter of a type, in the order of the code prefix.
std::uint16_t& slot_counter(MacroTables& tables, TypeCode type) {
  switch (type) {
    case TypeCode::string: return tables.slot_counts[0];
    case TypeCode::integer: return tables.slot_counts[1];
    case TypeCode::real: return tables.slot_counts[2];
    case TypeCode::character: return tables.slot_counts[3];
  }
  return tables.slot_counts[1];
}

}  // namespace

void declare_variable(MacroCode& code, std::string_view name, TypeCode type) {
  MacroTables& tables = code.tables;
  if (tables.variables.size() >= kMaxVariables) fail(code.diag, Error::out_of_variables);
  std::uint16_t& counter = slot_counter(tables, type);
  ++counter;
  // The counter is raised first, so slots run from 1 to 255 and the 256th variable of a type fails
  // before the cast to one byte could wrap it to 0, which means no variable.
  if (counter > kMaxSlot) fail(code.diag, Error::out_of_variables);
  add_named_entry(tables.variable_index, tables.variables, Variable{type, static_cast<std::uint8_t>(counter), cut(name, kIdentifierMax)});
  if (!name.empty() && name.front() >= '0' && name.front() <= '9') tables.digit_named_variable = true;
}

VariableRef find_variable(const MacroCode& code, std::string_view name) { return find_variable(code, name_key(name)); }

void write_code_prefix(MacroCode& code) {
  const MacroTables& tables = code.tables;
  for (std::size_t i = 0; i < tables.slot_counts.size(); ++i) {
    code.header.variable_counts[i] = static_cast<std::uint8_t>(tables.slot_counts[i]);
  }
}

void release_macro_tables(MacroCode& code) {
  MacroTables& tables = code.tables;
  clear_named_entries(tables.label_index, tables.labels);
  clear_named_entries(tables.variable_index, tables.variables);
  // Left set, it would cost the next macro a lookup for words that begin with a digit.
  tables.digit_named_variable = false;
}

}  // namespace quorc
