// Statements that feed keystrokes to the editor or change its key bindings.
#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "parse/explain.hpp"
#include "parse/lint.hpp"
#include "parse/expression.hpp"
#include "parse/keys.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"
#include "scan/keys.hpp"

namespace quorc {

namespace {

// key-list-end = ")" ";"
// The end of a key list: its end mark, and the list's own word pointing past it.
void end_key_list(Parser& p, std::uint16_t position_word) {
  emit_byte(p.code, kKeyListEnd);
  patch_word(p.code, position_word, code_position(p.code));
  expect_semicolon(p);
}

// The operation after the arguments of a key-binding statement, then ";".
void emit_key_operation(Parser& p, Op operation) {
  emit_op(p.code, operation);
  expect_semicolon(p);
}

// MACRO_TO_KEY's macro name, a string, up to its ",".
void compile_macro_name_argument(Parser& p) { compile_typed_argument(p, ArgType::string, ","); }

// command-argument = simple-command-name ","
// CMD_TO_KEY's simple command, named, up to its ",".
void compile_command_argument(Parser& p) {
  next_token(p.scan);
  compile_command_number(p);
  next_token(p.scan);
  if (!token_is(p.scan, ",")) fail(p.diag, Error::comma);
}

// key-binding = binding-name "(" key-argument [ middle-argument ] integer-expression ")" ";"
// with binding-name "MACRO_TO_KEY", "CMD_TO_KEY" or "UNASSIGN_KEY"
// A key-binding statement: "(", the key, the arguments `middle` compiles
// (none without it), the integer mode and ")", then the operation and ";".
void compile_key_binding(Parser& p, Op operation, void (*middle)(Parser&)) {
  expect_lparen(p);
  compile_key_argument(p);
  if (middle != nullptr) middle(p);
  compile_typed_argument(p, ArgType::integer, ")");
  emit_key_operation(p, operation);
}

}  // namespace

// key-list = "KEY_IN" "(" { key-list-item } key-list-end
void compile_key_list(Parser& p) {
  emit_op(p.code, Op::key_list);
  next_token(p.scan);
  if (!token_is(p.scan, "(")) fail(p.diag, Error::left_paren);
  const std::uint16_t position_word = code_position(p.code);
  emit_word(p.code, 0);
  bool after_bracketed = false;
  while (!p.scan.ways.stopped) {
    const std::optional<std::string> name = scan_key_list_item(p.scan);
    if (!name) {
      end_key_list(p, position_word);
      return;
    }
    check_key_list_item(p, *name, after_bracketed && !p.scan.key_bracketed);
    after_bracketed = p.scan.key_bracketed;
    const std::optional<KeyCode> key = look_up_key(*name);
    if (!key) fail(p.diag, Error::keycode_expected, {}, explain_unknown_key(p, *name, p.scan.key_span));
    emit_byte(p.code, key->character);
    emit_byte(p.code, key->scan);
  }
}

// macro-to-key = "MACRO_TO_KEY" "(" key-argument string-expression "," integer-expression ")" ";"
void compile_macro_to_key(Parser& p) { compile_key_binding(p, Op::macro_to_key, compile_macro_name_argument); }

// cmd-to-key = "CMD_TO_KEY" "(" key-argument command-argument integer-expression ")" ";"
void compile_cmd_to_key(Parser& p) { compile_key_binding(p, Op::cmd_to_key, compile_command_argument); }

// unassign-key = "UNASSIGN_KEY" "(" key-argument integer-expression ")" ";"
void compile_unassign_key(Parser& p) { compile_key_binding(p, Op::unassign_key, nullptr); }

}  // namespace quorc
