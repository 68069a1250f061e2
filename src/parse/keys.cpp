#include "parse/keys.hpp"

#include <string>

#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "parse/expression.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// The characters up to '>' or the end of the line, the first 20 kept.
std::string read_bracketed_name(Run& run) {
  std::string name;
  for (;;) {
    read_char(run.scan);
    if (run.scan.current_char == '>' || run.scan.new_line_flag) return name;
    if (name.size() < kKeyNameMax) name += run.scan.current_char;
  }
}

// A lone capital letter is that letter with Shift.
void mark_shifted_capital(std::string& name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name.insert(0, kShiftPrefix);
}

}  // namespace

std::optional<KeyCode> parse_key(Run& run) {
  read_char(run.scan);
  std::string name;
  if (run.scan.current_char == '<') {
    name = read_bracketed_name(run);
  } else {
    name = run.scan.current_char;
  }
  mark_shifted_capital(name);
  upcase_text(name);
  const KeyName key = split_key_prefix(name);
  const KeyRow* row = find_key_row(key.row_name);
  if (row == nullptr) return std::nullopt;
  const KeyCode code = key_code(*row, key.combination);
  if (code == KeyCode{}) return std::nullopt;
  return code;
}

void compile_key_argument(Run& run) {
  skip_blanks(run.scan);
  read_char(run.scan);
  const bool literal = run.scan.current_char == '<';
  unread_char(run.scan);
  if (!literal) {
    compile_typed_argument(run, ArgType::integer, ",");
    return;
  }
  const std::optional<KeyCode> key = parse_key(run);
  if (!key) {
    report_error(run, Error::keycode_expected);
    return;
  }
  // Always the two-byte constant form, whatever the value.
  emit_op(run.code, Op::word_constant);
  emit_byte(run.code, key->character);
  emit_byte(run.code, key->scan);
  next_token(run.scan);
  if (!token_is(run.scan, ",")) report_error(run, Error::comma);
}

}  // namespace quorc
