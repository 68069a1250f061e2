// The editor's system variables: read like a variable in expressions,
// assigned by `NAME := expression;`.
#include "codegen/emit.hpp"
#include "lang/sysvars.hpp"
#include "parse/expression.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"

namespace quorc {

// system-variable = system-variable-name
TypeCode compile_sysvar_read(Parser& p, const SysVarRow& row) {
  emit_paged(p.code, row.prefix, row.read_code);
  return row.type;
}

// system-variable-assignment = system-variable-name ":=" expression ";"
void compile_sysvar_assignment(Parser& p, const SysVarRow& row) {
  compile_assignment_tail(p, row.type);
  emit_paged(p.code, row.prefix, row.write_code);
}

}  // namespace quorc
