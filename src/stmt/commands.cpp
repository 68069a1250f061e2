// Editor commands: a simple command is the editor-command opcode and its
// number; any other is its arguments' code, then its page prefix and opcode.
#include <span>

#include "codegen/emit.hpp"
#include "codegen/table_search.hpp"
#include "driver/run_state.hpp"
#include "expr/expression.hpp"
#include "stmt/statements.hpp"
#include "tables/command_table.hpp"

namespace quorc {

namespace {

const CommandRow* find_command(const Run& run) {
  return find_named_row(std::span<const CommandRow>(kCommandTable), run.scan.token);
}

}  // namespace

bool is_command_name(const Run& run) { return find_command(run) != nullptr; }

void compile_command(Run& run) {
  const CommandRow* row = find_command(run);
  if (row == nullptr) return;
  if (row->kind == CommandKind::simple) {
    emit_simple_command(run, row->code);
    return;
  }
  compile_call_arguments(run, row->args);
  if (run.diag.error_flag) return;
  if (row->prefix != 0) emit_byte(run, row->prefix);
  emit_then_semicolon(run, row->code);
}

bool compile_command_number(Run& run) {
  const CommandRow* row = find_command(run);
  if (row == nullptr || row->kind != CommandKind::simple) return false;
  emit_int_const(run, row->code);
  return true;
}

}  // namespace quorc
