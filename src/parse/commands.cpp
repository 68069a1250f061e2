// Editor commands: a simple command is the editor-command opcode and its
// number; any other is its arguments' code, then its page prefix and opcode.
#include "codegen/emit.hpp"
#include "driver/run_state.hpp"
#include "parse/parser.hpp"
#include "parse/expression.hpp"
#include "parse/statements.hpp"
#include "lang/commands.hpp"

namespace quorc {

namespace {

const CommandRow* command_of_token(const Run& run) { return find_command(run.scan.token); }

}  // namespace

bool is_command_name(const Run& run) { return command_of_token(run) != nullptr; }

void compile_command(Run& run) {
  const CommandRow* row = command_of_token(run);
  if (row == nullptr) return;
  if (row->kind == CommandKind::simple) {
    emit_op(run.code, Op::editor_command);
    emit_byte(run.code, row->code);
    expect_semicolon(run);
    return;
  }
  compile_call_arguments(run, row->args);
  if (run.diag.error_flag) return;
  emit_paged(run.code, row->prefix, row->code);
  expect_semicolon(run);
}

bool compile_command_number(Run& run) {
  const CommandRow* row = command_of_token(run);
  if (row == nullptr || row->kind != CommandKind::simple) return false;
  emit_int_const(run.code, row->code);
  return true;
}

}  // namespace quorc
