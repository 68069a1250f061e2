#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <tuple>

#include "codegen/emit.hpp"
#include "codegen/macro_tables.hpp"
#include "codegen/variables.hpp"
#include "diag/errors.hpp"
#include "lang/literals.hpp"
#include "lang/opcodes.hpp"
#include "lang/operators.hpp"
#include "lang/real.hpp"
#include "lang/tokens.hpp"
#include "parse/explain.hpp"
#include "parse/fixed_names.hpp"
#include "parse/lint.hpp"
#include "parse/expression.hpp"
#include "parse/parser.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// A minus sign compiles to the operators' own subtraction and multiplication.
constexpr std::uint8_t kIntegerSubtract = find_operator("-", TypeCode::integer)->opcode;
constexpr std::uint8_t kIntegerMultiply = find_operator("*", TypeCode::integer)->opcode;
constexpr std::uint8_t kRealSubtract = find_operator("-", TypeCode::real)->opcode;
constexpr std::uint8_t kRealMultiply = find_operator("*", TypeCode::real)->opcode;
constexpr std::int32_t kMaxDecimal = 2147483647;
constexpr std::size_t kMaxHexToken = 9;  // "$" and eight digits

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The read code of a real constant is the opcode, the constant's slot and
// the six bytes of the value: eight bytes, emitted as one.
constexpr OpcodeRow kReadReal = opcode_row(Op::read_real);
static_assert(kReadReal.page == 0, "a real constant's code is emitted without a page prefix");

void emit_real_constant(Parser& p, RealWord real) {
  static_assert(2 + std::tuple_size_v<Real6> == sizeof(std::uint64_t));
  emit_bytes(p.code, long_word_bytes(kReadReal.code | std::uint64_t{kRealConstantSlot} << 8u | real << 16u));
}

// The read of a variable by its type code: its opcode, of no page, and the
// type of the value it leaves; a table, so that a variable read takes no
// branch on its type, which changes from operand to operand.
struct VariableRead {
  std::uint8_t opcode = 0;
  TypeCode value = TypeCode::integer;
};
constexpr auto kVariableReads = [] {
  std::array<VariableRead, kTypeCodeSpace> reads{};
  const auto enter = [&reads](TypeCode type, Op op, TypeCode value) {
    reads[static_cast<std::size_t>(type)] = {opcode_row(op).code, value};
  };
  enter(TypeCode::string, Op::read_string, TypeCode::string);
  enter(TypeCode::character, Op::read_character, TypeCode::string);
  enter(TypeCode::integer, Op::read_integer, TypeCode::integer);
  enter(TypeCode::real, Op::read_real, TypeCode::real);
  return reads;
}();
static_assert(opcode_row(Op::read_string).page == 0 && opcode_row(Op::read_character).page == 0 &&
                  opcode_row(Op::read_integer).page == 0 && opcode_row(Op::read_real).page == 0,
              "a variable's read code is emitted without a page prefix");

// variable-operand = [ "-" ] variable
// A declared variable: its read code, negated by subtracting it from zero.
// A string cannot be negated.
TypeCode compile_variable_operand(Parser& p, VariableRef var, bool negated) {
  note_variable_use(p, var, true, false);
  if (!negated) {
    const VariableRead& read = kVariableReads[static_cast<std::size_t>(var.type) % kTypeCodeSpace];
    emit_bytes(p.code, std::array{read.opcode, var.slot});
    return read.value;
  }
  switch (var.type) {
    case TypeCode::string:
    case TypeCode::character:
      emit_op_with(p.code, var.type == TypeCode::string ? Op::read_string : Op::read_character, std::array{var.slot});
      fail(p.diag, Error::type_mismatch);
    case TypeCode::integer:
      emit_int_const(p.code, 0);
      emit_op_with(p.code, Op::read_integer, std::array{var.slot});
      emit_byte(p.code, kIntegerSubtract);
      return TypeCode::integer;
    case TypeCode::real:
      emit_real_constant(p, 0);
      emit_op_with(p.code, Op::read_real, std::array{var.slot});
      emit_byte(p.code, kRealSubtract);
      return TypeCode::real;
  }
  return TypeCode::integer;
}

// address-operand = ( "SEG" | "OFS" ) "(" variable ")"
// SEG(variable) and OFS(variable): the slot, the type, then the opcode.
TypeCode compile_address_operand(Parser& p, Op opcode) {
  expect_lparen(p);
  next_token(p.scan);
  const VariableRef var = find_variable(p.code, p.scan.token);
  if (var.slot == 0) fail(p.diag, Error::variable_expected);
  // Its address may be read or written through: both.
  note_variable_use(p, var, true, true);
  emit_int_const(p.code, var.slot);
  emit_int_const(p.code, static_cast<std::int32_t>(var.type));
  emit_op(p.code, opcode);
  next_token(p.scan);
  if (!token_is(p.scan, ")")) fail(p.diag, Error::right_paren);
  return TypeCode::integer;
}

// Decimal digits only, at most 2,147,483,647.
std::optional<std::int32_t> parse_decimal(std::string_view text) {
  std::int64_t value = 0;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kMaxDecimal) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// A word that begins as a number but is none: a syntax error at it. Out of
// line, so that the number's own way keeps no registers for the cause.
[[noreturn, gnu::noinline]] void fail_not_a_number(Parser& p) {
  fail(p.diag, Error::syntax, p.scan.token, explain_unknown_operand(p, p.scan.token));
}

// number-operand = [ "-" ] digits [ "." digits ]
// A decimal literal: a real when it has a point, else an integer.
TypeCode compile_number_operand(Parser& p, bool negated) {
  const std::string_view token = p.scan.token;
  if (token_has(p.scan, '.')) {
    const RealWord real = encode_real_word(token);
    if (real == kNoRealWord) fail_not_a_number(p);
    emit_real_constant(p, negated ? negate_real_word(real) : real);
    return TypeCode::real;
  }
  const std::optional<std::int32_t> value = parse_decimal(token);
  if (!value) fail_not_a_number(p);
  return push_integer_operand(p, negated ? -*value : *value);
}

// hex-operand = "$" { hex-digit }
// $ and up to eight hexadecimal digits; more than four give the full 32 bits.
TypeCode compile_hex_operand(Parser& p) {
  const std::string_view token = p.scan.token;
  const std::optional<std::uint32_t> value = hex_to_long(std::string_view(token).substr(1));
  if (!value || token.size() > kMaxHexToken) fail_syntax_error(p);
  return push_integer_operand(p, static_cast<std::int32_t>(*value));
}

// The digits after an escape: the character of that code modulo 256, or 0
// when the number is too big.
char escaped_code(std::string_view digits) {
  const std::optional<std::int32_t> value = parse_decimal(digits);
  return value ? static_cast<char>(*value % 256) : '\0';
}

// The text of a string literal with its | escapes applied.
std::string string_literal_value(std::string_view token) {
  const std::string_view text = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view{};
  std::string value;
  value.reserve(text.size());  // escapes only ever shorten the text
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kStringEscape) {
      value += text[i];
    } else if (i + 1 == text.size()) {
      break;  // a final | gives nothing
    } else if (text[i + 1] == kStringEscape) {
      value += kStringEscape;
      ++i;
    } else if (is_digit(text[i + 1])) {
      std::size_t end = i + 1;
      while (end < text.size() && is_digit(text[end])) ++end;
      value += escaped_code(text.substr(i + 1, end - i - 1));
      i = end - 1;
    } else {
      value += '\0';  // the next character is then ordinary text
    }
  }
  return value;
}

// string-operand = "'" { character | "''" | "|" escape } "'"
TypeCode compile_string_operand(Parser& p) {
  const std::string value = string_literal_value(p.scan.token);
  emit_op(p.code, Op::string_constant);
  emit_byte(p.code, static_cast<std::uint8_t>(value.size()));
  emit_text_bytes(p.code, value);
  return TypeCode::string;
}

// parenthesised-operand = "(" expression ")"
// "(" expression ")", one level deeper.
TypeCode compile_parenthesised_operand(Parser& p) {
  open_nesting_level(p);
  if (explaining(p.diag)) p.macro.parens.push_back(token_span(p.diag));
  next_token(p.scan);
  const TypeCode type = compile_expression(p, ")");
  close_nesting_level(p);
  if (explaining(p.diag)) p.macro.parens.pop_back();
  return type;
}

// Every operand form but a variable or a decimal literal is negated by
// multiplying it by -1; a string cannot be negated.
void negate_value(Parser& p, TypeCode type) {
  if (type == TypeCode::integer) {
    emit_int_const(p.code, -1);
    emit_byte(p.code, kIntegerMultiply);
  } else if (type == TypeCode::real) {
    emit_real_constant(p, word_of_real(kRealMinusOne));
    emit_byte(p.code, kRealMultiply);
  } else {
    fail(p.diag, Error::type_mismatch);
  }
}

// other-operand = address-operand | hex-operand | string-operand | parenthesised-operand
//               | system-variable | function-call
// The forms after the variable test that the minus sign cannot reach
// through their own code. The token's key is given.
TypeCode compile_other_operand(Parser& p, const NameKey& key) {
  const std::string_view token = p.scan.token;
  if (token_is(p.scan, keyword::segment)) return compile_address_operand(p, Op::segment);
  if (token_is(p.scan, keyword::offset)) return compile_address_operand(p, Op::offset);
  const TokenKind kind = token_kind(p.scan);
  if (kind == TokenKind::hex_number) return compile_hex_operand(p);
  if (kind == TokenKind::string) return compile_string_operand(p);
  if (token_is(p.scan, "(")) return compile_parenthesised_operand(p);
  const FixedName& name = find_fixed_name(key);
  if (const SysVarRow* row = sysvar_of(name)) return compile_sysvar_read(p, *row);
  if (const FunctionRow* row = function_of(name)) return compile_function_or_constant(p, *row);
  fail(p.diag, Error::syntax, token, explain_unknown_operand(p, token));
}

}  // namespace

TypeCode push_integer_operand(Parser& p, std::int32_t value) {
  emit_int_const(p.code, value);
  return TypeCode::integer;
}

std::optional<std::uint32_t> hex_to_long(std::string_view text) {
  std::uint32_t value = 0;
  for (const char c : text) {
    const std::size_t digit = kHexDigits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    value = (value << 4u) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// operand = [ "-" ] ( variable-operand | number-operand | other-operand )
TypeCode compile_operand(Parser& p) {
  bool negated = false;
  if (p.scan.token.starts_with('-')) {
    negated = true;
    next_token(p.scan);
  }
  // A number is told by its first character, before its name is hashed and
  // looked up, while no variable's name begins as a number does: the lookup
  // would find none, and its answer comes late to the branch that follows.
  const bool number = token_kind(p.scan) == TokenKind::number;
  if (number && !p.code.tables.digit_named_variable) return compile_number_operand(p, negated);
  const NameKey key = name_key(p.scan.token);
  if (const VariableRef var = find_word_variable(p.code, key); var.slot != 0) {
    return compile_variable_operand(p, var, negated);
  }
  if (number) return compile_number_operand(p, negated);
  const TypeCode type = compile_other_operand(p, key);
  if (negated) negate_value(p, type);
  return type;
}

}  // namespace quorc
