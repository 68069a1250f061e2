// The editor's system variables: read like a variable in expressions,
// assigned by `NAME := expression;`.
#include "codegen/emit.hpp"
#include "driver/run_state.hpp"
#include "parse/expression.hpp"
#include "parse/statements.hpp"
#include "lang/sysvars.hpp"

namespace quorc {

namespace {

const SysVarRow* sysvar_of_token(const Run& run) { return find_sysvar(run.scan.token); }

}  // namespace

bool compile_sysvar_read(Run& run, TypeCode& type) {
  const SysVarRow* row = sysvar_of_token(run);
  if (row == nullptr) return false;
  emit_paged(run.code, row->prefix, row->read_code);
  type = row->type;
  return true;
}

bool is_sysvar_name(const Run& run) { return sysvar_of_token(run) != nullptr; }

void compile_sysvar_assignment(Run& run) {
  const SysVarRow* row = sysvar_of_token(run);
  if (row == nullptr) return;
  compile_assignment_tail(run, row->type, row->prefix, row->write_code);
}

}  // namespace quorc
