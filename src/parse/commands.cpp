// Editor commands: a simple command is the editor-command opcode and its
// number; any other is its arguments' code, then its page prefix and opcode.
#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "lang/commands.hpp"
#include "parse/explain.hpp"
#include "parse/expression.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

const CommandRow* command_of_token(const Parser& p) { return find_command(p.scan.token); }

}  // namespace

// command = simple-command ";" | command-name [ "(" arguments ")" ] ";"
void compile_command(Parser& p, const CommandRow& row) {
  if (row.kind == CommandKind::simple) {
    emit_op_with(p.code, Op::editor_command, std::array{row.code});
    expect_semicolon(p);
    return;
  }
  compile_call_arguments(p, row.name, row.args);
  emit_paged(p.code, row.prefix, row.code);
  expect_semicolon(p);
}

// simple-command-name = the name of a command of the simple kind
void compile_command_number(Parser& p) {
  const CommandRow* row = command_of_token(p);
  if (row == nullptr || row->kind != CommandKind::simple) {
    fail(p.diag, Error::editor_command_expected, {}, explain_not_bindable(p, p.scan.token));
  }
  emit_int_const(p.code, row->code);
}

}  // namespace quorc
