#include "codegen/keys.hpp"

#include <array>
#include <span>
#include <string>

#include "codegen/emit.hpp"
#include "codegen/table_search.hpp"
#include "driver/errors.hpp"
#include "driver/run_state.hpp"
#include "expr/expression.hpp"
#include "scan/text.hpp"
#include "tables/key_table.hpp"

namespace quorc {

namespace {

enum class Combination { plain, shift, ctrl, alt };

struct KeyPrefix {
  std::string_view text;
  Combination combination;
};

// Only the first prefix that matches is taken off.
constexpr std::array kKeyPrefixes = {
    KeyPrefix{"SHFT", Combination::shift},
    KeyPrefix{"CTRL", Combination::ctrl},
    KeyPrefix{"ALT", Combination::alt},
};

constexpr std::uint8_t kWordConstant = 0xE5;

KeyCode code_for(const KeyRow& row, Combination combination) {
  switch (combination) {
    case Combination::shift: return row.shift;
    case Combination::ctrl: return row.ctrl;
    case Combination::alt: return row.alt;
    case Combination::plain: break;
  }
  return row.plain;
}

// The characters up to '>' or the end of the line, the first 20 kept.
std::string read_bracketed_name(Run& run) {
  std::string name;
  for (;;) {
    read_char(run);
    if (run.scan.current_char == '>' || run.scan.new_line_flag) return name;
    if (name.size() < kKeyNameMax) name += run.scan.current_char;
  }
}

// A lone capital letter is that letter with Shift.
void mark_shifted_capital(std::string& name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name.insert(0, "SHFT");
}

// Takes a SHFT, CTRL or ALT prefix off the name and answers its combination.
Combination take_prefix(std::string& name) {
  for (const KeyPrefix& prefix : kKeyPrefixes) {
    if (name.starts_with(prefix.text)) {
      name.erase(0, prefix.text.size());
      return prefix.combination;
    }
  }
  return Combination::plain;
}

}  // namespace

const KeyRow* find_key_row(std::string_view name) {
  if (name.empty()) return nullptr;
  return find_first_named(std::span<const KeyRow>(kKeyTable), name);
}

std::optional<KeyCode> parse_key(Run& run) {
  read_char(run);
  std::string name;
  if (run.scan.current_char == '<') {
    name = read_bracketed_name(run);
  } else {
    name = run.scan.current_char;
  }
  mark_shifted_capital(name);
  upcase_text(name);
  const Combination combination = take_prefix(name);
  const KeyRow* row = find_key_row(name);
  if (row == nullptr) return std::nullopt;
  const KeyCode code = code_for(*row, combination);
  if (code == KeyCode{}) return std::nullopt;
  return code;
}

void compile_key_argument(Run& run) {
  skip_blanks(run);
  read_char(run);
  const bool literal = run.scan.current_char == '<';
  unread_char(run);
  if (!literal) {
    compile_typed_argument(run, static_cast<ArgType>(TypeCode::integer), ",");
    return;
  }
  const std::optional<KeyCode> key = parse_key(run);
  if (!key) {
    report_error(run, err::kKeycodeExpected);
    return;
  }
  // Always the two-byte constant form, whatever the value.
  emit_byte(run, kWordConstant);
  emit_byte(run, key->character);
  emit_byte(run, key->scan);
  next_token(run);
  if (!token_is(run, ",")) report_error(run, err::kComma);
}

}  // namespace quorc
