#include "parse/keys.hpp"

#include <string>

#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "parse/expression.hpp"
#include "parse/parser.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// The characters up to '>' or the end of the line, the first 20 kept.
std::string read_bracketed_name(Parser& p) {
  std::string name;
  for (;;) {
    read_char(p.scan);
    if (p.scan.current_char == '>' || p.scan.new_line_flag) return name;
    if (name.size() < kKeyNameMax) name += p.scan.current_char;
  }
}

// A lone capital letter is that letter with Shift.
void mark_shifted_capital(std::string& name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name.insert(0, kShiftPrefix);
}

}  // namespace

std::optional<KeyCode> parse_key(Parser& p) {
  read_char(p.scan);
  std::string name;
  if (p.scan.current_char == '<') {
    name = read_bracketed_name(p);
  } else {
    name = p.scan.current_char;
  }
  mark_shifted_capital(name);
  upcase_text(name);
  const KeyNameParts key = split_key_prefix(name);
  const KeyRow* row = find_key_row(key.row_name);
  if (row == nullptr) return std::nullopt;
  const KeyCode code = key_code(*row, key.combination);
  if (code == KeyCode{}) return std::nullopt;
  return code;
}

void compile_key_argument(Parser& p) {
  skip_blanks(p.scan);
  read_char(p.scan);
  const bool literal = p.scan.current_char == '<';
  unread_char(p.scan);
  if (!literal) {
    compile_typed_argument(p, ArgType::integer, ",");
    return;
  }
  const std::optional<KeyCode> key = parse_key(p);
  if (!key) fail(p.diag, Error::keycode_expected);
  // Always the two-byte constant form, whatever the value.
  emit_op(p.code, Op::word_constant);
  emit_byte(p.code, key->character);
  emit_byte(p.code, key->scan);
  next_token(p.scan);
  if (!token_is(p.scan, ",")) fail(p.diag, Error::comma);
}

}  // namespace quorc
