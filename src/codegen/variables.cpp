#include "codegen/variables.hpp"

#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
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

void declare_variable(Run& run, std::string_view name, TypeCode type) {
  MacroTables& tables = run.tables;
  if (tables.variables.size() >= kMaxVariables) {
    report_error(run, Error::out_of_variables);
    return;
  }
  std::uint16_t& counter = slot_counter(tables, type);
  ++counter;
  if (counter > kMaxSlot) report_error(run, Error::out_of_variables);
  tables.variables.push_back(Variable{type, static_cast<std::uint8_t>(counter), cut(name, kNameMax)});
}

VariableRef find_variable(const Run& run, std::string_view name) {
  for (const Variable& v : run.tables.variables) {
    if (same_text(v.name, name)) return VariableRef{v.slot, v.type};
  }
  return {};
}

void write_code_prefix(Run& run) {
  const MacroTables& tables = run.tables;
  for (std::size_t i = 0; i < tables.slot_counts.size(); ++i) {
    run.macro.header.variable_counts[i] = static_cast<std::uint8_t>(tables.slot_counts[i]);
  }
}

void reset_macro_tables(Run& run) {
  MacroTables& tables = run.tables;
  tables.fixups.clear();
  tables.variables.clear();
  tables.slot_counts = {};
}

void release_macro_tables(Run& run) {
  run.tables.labels.clear();
  run.tables.variables.clear();
}

}  // namespace quorc
