// Statements that feed keystrokes to the editor or change its key bindings.
#include "codegen/emit.hpp"
#include "parse/keys.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "parse/parser.hpp"
#include "parse/expression.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

// The end of a key list: its end mark, and the list's own word pointing past it.
void end_key_list(Run& run, std::uint16_t position_word) {
  emit_byte(run.code, kKeyListEnd);
  patch_word(run.code, position_word, code_position(run.code));
  expect_semicolon(run);
}

// The operation after the arguments of a key-binding statement, then ";".
void emit_key_operation(Run& run, Op operation) {
  emit_op(run.code, operation);
  expect_semicolon(run);
}

}  // namespace

void compile_key_list(Run& run) {
  emit_op(run.code, Op::key_list);
  next_token(run.scan);
  if (!token_is(run.scan, "(")) {
    report_error(run, Error::left_paren);
    return;
  }
  const std::uint16_t position_word = code_position(run.code);
  emit_word(run.code, 0);
  while (!run.diag.abort_flag) {
    read_char(run.scan);
    if (run.scan.current_char == ')') {
      end_key_list(run, position_word);
      return;
    }
    // A line end inside the list is dropped; any other character is a key.
    if (!run.scan.new_line_flag) unread_char(run.scan);
    const std::optional<KeyCode> key = parse_key(run);
    if (!key) {
      report_error(run, Error::keycode_expected);
      return;
    }
    emit_byte(run.code, key->character);
    emit_byte(run.code, key->scan);
  }
}

void compile_macro_to_key(Run& run) {
  if (!expect_lparen(run)) return;
  compile_key_argument(run);
  if (run.diag.error_flag) return;
  compile_typed_argument(run, ArgType::string, ",");
  compile_typed_argument(run, ArgType::integer, ")");
  emit_key_operation(run, Op::macro_to_key);
}

void compile_cmd_to_key(Run& run) {
  if (!expect_lparen(run)) return;
  compile_key_argument(run);
  if (run.diag.error_flag) return;
  next_token(run.scan);
  if (!compile_command_number(run)) {
    report_error(run, Error::editor_command_expected);
    return;
  }
  next_token(run.scan);
  if (!token_is(run.scan, ",")) {
    report_error(run, Error::comma);
    return;
  }
  compile_typed_argument(run, ArgType::integer, ")");
  emit_key_operation(run, Op::cmd_to_key);
}

void compile_unassign_key(Run& run) {
  if (!expect_lparen(run)) return;
  compile_key_argument(run);
  if (run.diag.error_flag) return;
  compile_typed_argument(run, ArgType::integer, ")");
  emit_key_operation(run, Op::unassign_key);
}

}  // namespace quorc
