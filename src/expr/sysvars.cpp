// The editor's system variables: read like a variable in expressions,
// assigned by `NAME := expression;`.
#include <span>

#include "codegen/emit.hpp"
#include "codegen/table_search.hpp"
#include "driver/run_state.hpp"
#include "expr/expression.hpp"
#include "stmt/statements.hpp"
#include "tables/sysvar_table.hpp"

namespace quorc {

namespace {

// Searches by the token in hand; null when the table has no row for it.
const SysVarRow* find_sysvar(const Run& run) {
  return find_named_row(std::span<const SysVarRow>(kSysVarTable), run.scan.token);
}

}  // namespace

// A token that is no system variable answers false before any byte is emitted or `type` is set.
bool compile_sysvar_read(Run& run, TypeCode& type) {
  const SysVarRow* row = find_sysvar(run);
  if (row == nullptr) return false;
  if (row->prefix != 0) emit_byte(run, row->prefix);
  emit_byte(run, row->read_code);
  type = static_cast<TypeCode>(row->type);
  return true;
}

bool is_sysvar_name(const Run& run) { return find_sysvar(run) != nullptr; }

void compile_sysvar_assignment(Run& run) {
  const SysVarRow* row = find_sysvar(run);
  if (row == nullptr) return;
  // The prefix takes the high byte: prefix 0x0F with write code 0x22 gives 0x0F22, and a prefix of
  // 0 leaves the write code alone.
  const auto opcode_word = static_cast<std::uint16_t>((row->prefix << 8u) | row->write_code);
  compile_assignment_tail(run, static_cast<TypeCode>(row->type), opcode_word);
}

}  // namespace quorc
