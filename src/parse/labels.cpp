// Labels in the statements: their definitions, and CALL and GOTO, which
// reference them by number until the macro ends.
#include "codegen/emit.hpp"
#include "codegen/labels.hpp"
#include "parse/lint.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

// label-jump = ( "GOTO" | "CALL" ) label-name ";"
// CALL and GOTO: the opcode and the label's number, patched to its address
// when the macro ends.
void compile_label_jump(Parser& p, Op opcode) {
  emit_op(p.code, opcode);
  record_fixup(p.code);
  next_token(p.scan);
  note_fixup_place(p.code, token_span(p.diag));
  emit_word(p.code, find_label(p.code, p.scan.token, false));
  expect_semicolon(p);
}

}  // namespace

// label-definition = label-name ":"
void compile_label_definition(Parser& p) {
  const std::string_view token = p.scan.token;
  if (token.starts_with('%')) fail_syntax_error(p);
  const std::string_view name = std::string_view(token).substr(0, token.size() - 1);
  const std::uint16_t number = find_label(p.code, name, true);
  p.code.tables.labels[number - 1u].address = code_position(p.code);
  note_label_definition(p, number, token_span(p.diag));
}

void compile_call(Parser& p) { compile_label_jump(p, Op::call); }

void compile_goto(Parser& p) {
  const Span jump = token_span(p.diag);
  compile_label_jump(p, Op::jump);
  note_jump(p, jump);
}

}  // namespace quorc
