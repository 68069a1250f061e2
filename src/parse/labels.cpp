// Labels in the statements: their definitions, and CALL and GOTO, which
// reference them by number until the macro ends.
#include "codegen/emit.hpp"
#include "codegen/labels.hpp"
#include "driver/run_state.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

// CALL and GOTO: the opcode and the label's number, patched to its address
// when the macro ends.
void compile_label_jump(Run& run, Op opcode) {
  emit_op(run.code, opcode);
  record_fixup(run.code);
  next_token(run.scan);
  emit_word(run.code, find_label(run.code, run.scan.token, false));
  expect_semicolon(run);
}

}  // namespace

void compile_label_definition(Run& run) {
  const std::string& token = run.scan.token;
  if (token.starts_with('%')) {
    report_error(run, Error::syntax, run.scan.token);
    return;
  }
  const std::string_view name = std::string_view(token).substr(0, token.size() - 1);
  const std::uint16_t number = find_label(run.code, name, true);
  if (number != 0) run.code.tables.labels[number - 1u].address = code_position(run.code);
}

void compile_call(Run& run) { compile_label_jump(run, Op::call); }

void compile_goto(Run& run) { compile_label_jump(run, Op::jump); }

}  // namespace quorc
