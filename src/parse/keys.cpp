/*
 * Turns a key's written name into its two-byte KeyCode, and compiles the key operand of the
 * binding statements. A literal goes from the scanner's characters through look_up_key to a
 * constant in the code, while any other key is compiled as an integer expression. Both ways end
 * with the comma as the current token.
 */
#include "parse/keys.hpp"

#include <string>

#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "parse/explain.hpp"
#include "parse/lint.hpp"
#include "parse/expression.hpp"
#include "parse/parser.hpp"
#include "scan/keys.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// A lone capital letter is that letter with Shift.
void mark_shifted_capital(std::string& name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name.insert(0, kShiftPrefix);
}

}  // namespace

std::optional<KeyCode> look_up_key(std::string name) {
  // This has to come before the upcasing, which makes `a` and `A` alike: `A` gets the Shift
  // prefix, `a` does not.
  mark_shifted_capital(name);
  upcase_text(name);
  const KeyNameParts key = split_key_prefix(name);
  const KeyRow* row = find_key_row(key.row_name);
  if (row == nullptr) return std::nullopt;
  const KeyCode code = key_code(*row, key.combination);
  if (code == KeyCode{}) return std::nullopt;
  return code;
}

// key-argument = key-literal "," | integer-expression ","
void compile_key_argument(Parser& p) {
  if (!key_literal_follows(p.scan)) {
    compile_typed_argument(p, ArgType::integer, ",");
    return;
  }
  const std::string name = scan_key(p.scan);
  const std::optional<KeyCode> key = look_up_key(name);
  if (!key) fail(p.diag, Error::keycode_expected, {}, explain_unknown_key(p, name, p.scan.key_span));
  note_bound_key(p, *key, p.scan.key_span);
  // Always the two-byte constant form, whatever the value.
  emit_op(p.code, Op::word_constant);
  emit_byte(p.code, key->character);
  emit_byte(p.code, key->scan);
  next_token(p.scan);
  if (!token_is(p.scan, ",")) fail(p.diag, Error::comma);
}

}  // namespace quorc
