#include "dis/recover_expr.hpp"

#include <limits>
#include <string_view>
#include <tuple>

#include "dis/listing.hpp"
#include "dis/recover_text.hpp"
#include "lang/keys.hpp"

namespace quorc::dis {

namespace {

constexpr std::uint32_t kSmallestWord = 256;     // below this the compiler writes one byte
constexpr std::uint32_t kLargestWord = 0xFFFF;   // above this it writes four
constexpr std::string_view kSmallestInteger = "$80000000";  // no decimal literal reaches it

// Makes the value one made by default but for its text, which it keeps.
void renew(Value& value) { static_cast<ValueForm&>(value) = ValueForm{}; }

// A value that is an operand of its own, pushed on the stack where it is
// made; its text is the caller's to write.
Value& push_operand(ValueStack& stack, TypeCode type, std::size_t address) {
  Value& value = stack.emplace_back();
  value.type = type;
  value.address = address;
  return value;
}

// A word constant below 256 comes only from a key literal; anywhere else it
// cannot be written.
bool plain_value(const Value& value, std::optional<CodeFault>& fault) {
  if (value.text.empty()) set_fault(fault, value.address, "a two-byte constant below 256 outside a key argument");
  return !value.text.empty();
}

// An integer constant in the form its value takes: one byte up to 255, two
// up to 65,535, four otherwise; the text is empty for a two-byte constant
// that only a key literal gives.
void integer_constant(const mac::Instruction& ins, ValueStack& stack, std::optional<CodeFault>& fault) {
  Value& value = push_operand(stack, TypeCode::integer, ins.address);
  value.constant_form = ins.opcode->op;
  value.constant = ins.value;
  const auto number = static_cast<std::int32_t>(ins.value);
  if (ins.opcode->op == Op::byte_constant || (ins.opcode->op == Op::word_constant && ins.value >= kSmallestWord)) {
    append_decimal(value.text, ins.value);
  } else if (ins.opcode->op == Op::dword_constant) {
    if (number >= 0 && ins.value <= kLargestWord) {
      set_fault(fault, ins.address, "a four-byte constant of a value the compiler writes shorter");
    } else if (number == std::numeric_limits<std::int32_t>::min()) {
      value.text = kSmallestInteger;
    } else {
      if (number < 0) value.text += '-';
      append_decimal(value.text, static_cast<std::uint64_t>(number < 0 ? -static_cast<std::int64_t>(number) : number));
    }
  }
}

// The shortest literal of a real constant, worked out once for each
// constant that is met again before another takes its place.
std::string_view real_literal(RealLiterals& reals, const Real6& real) {
  const RealWord word = word_of_real(real);
  // The top bits of the word times a large odd number: every byte of the
  // real counts in them.
  static_assert(std::tuple_size_v<decltype(reals.known)> == 256);
  RealLiterals::Known& known = reals.known[(word * 0x9E3779B97F4A7C15u) >> 56u];
  if (known.value != word) {
    known.value = word;
    known.length = put_shortest_real_literal(known.text.data(), real);
  }
  return {known.text.data(), known.length};
}

// READ_REAL: a real variable, or a constant written as a literal.
void real_operand(const mac::Instruction& ins, const VariableCounts& vars, RealLiterals& reals,
                  ValueStack& stack, std::optional<CodeFault>& fault) {
  Value& value = push_operand(stack, TypeCode::real, ins.address);
  if (!ins.real) {
    append_variable(value.text, vars, TypeCode::real, ins.value, ins.address, fault);
    value.is_variable = true;
    return;
  }
  const std::string_view magnitude = real_literal(reals, *ins.real);
  if (magnitude.empty()) set_fault(fault, ins.address, "a real constant no literal converts to");
  if (((*ins.real)[5] & kRealSignBit) != 0) value.text += '-';
  value.text += magnitude;
  value.real_constant = ins.real;
}

// A variable read: strings and characters as string values.
void variable_operand(const mac::Instruction& ins, TypeCode type, const VariableCounts& vars, ValueStack& stack,
                      std::optional<CodeFault>& fault) {
  Value& value = push_operand(stack, type == TypeCode::character ? TypeCode::string : type, ins.address);
  append_variable(value.text, vars, type, ins.value, ins.address, fault);
  value.is_variable = true;
}

// The variable that SEG or OFS names by its slot and type constants.
void append_addressed_variable(std::string& out, const Value& slot, const Value& type, const VariableCounts& vars,
                               std::optional<CodeFault>& fault) {
  const auto is_type_code = [](std::uint32_t code) {
    for (const TypeCode t : {TypeCode::string, TypeCode::integer, TypeCode::real, TypeCode::character}) {
      if (code == static_cast<std::uint32_t>(t)) return true;
    }
    return false;
  };
  const bool types_ok = type.constant_form == Op::byte_constant && is_type_code(type.constant);
  if (slot.constant_form != Op::byte_constant || !types_ok) {
    set_fault(fault, slot.address, "SEG or OFS without the slot and type of a variable");
    out += '?';
    return;
  }
  append_variable(out, vars, static_cast<TypeCode>(type.constant), slot.constant, slot.address, fault);
}

// A string constant, written as a literal.
[[gnu::noinline]] void string_operand(const mac::Instruction& ins, ValueStack& stack, std::optional<CodeFault>& fault) {
  const std::optional<std::string> text = string_literal_text(ins.text);
  if (!text) set_fault(fault, ins.address, "a string constant longer than a literal may be");
  push_operand(stack, TypeCode::string, ins.address).text.assign(text ? *text : "''");
}

// SEG(variable) or OFS(variable).
[[gnu::noinline]] bool address_operand(const mac::Instruction& ins, const VariableCounts& vars, ValueStack& stack,
                     std::optional<CodeFault>& fault) {
  const std::optional<std::span<Value>> taken = top_values(stack, 2, ins.address, fault);
  if (!taken) return true;
  std::string& text = stack.scratch;
  text.assign(ins.opcode->name);
  text += '(';
  append_addressed_variable(text, (*taken)[0], (*taken)[1], vars, fault);
  text += ')';
  const std::size_t address = (*taken)[0].address;
  stack.resize(stack.size() - 2);
  push_operand(stack, TypeCode::integer, address).text.assign(text);
  return true;
}

// The fixed opcodes that yield a value.
bool opcode_value(const mac::Instruction& ins, const VariableCounts& vars, RealLiterals& reals,
                  ValueStack& stack, std::optional<CodeFault>& fault) {
  switch (ins.opcode->op) {
    case Op::read_integer: variable_operand(ins, TypeCode::integer, vars, stack, fault); return true;
    case Op::read_string: variable_operand(ins, TypeCode::string, vars, stack, fault); return true;
    case Op::read_character: variable_operand(ins, TypeCode::character, vars, stack, fault); return true;
    case Op::read_real: real_operand(ins, vars, reals, stack, fault); return true;
    case Op::byte_constant:
    case Op::word_constant:
    case Op::dword_constant: integer_constant(ins, stack, fault); return true;
    case Op::string_constant: string_operand(ins, stack, fault); return true;
    case Op::segment:
    case Op::offset: return address_operand(ins, vars, stack, fault);
    // These yield no value.
    case Op::end_of_code:
    case Op::store_integer:
    case Op::store_string:
    case Op::end_macro:
    case Op::call:
    case Op::jump:
    case Op::jump_if_false:
    case Op::store_real:
    case Op::store_character:
    case Op::key_list:
    case Op::editor_command:
    case Op::increment:
    case Op::decrement:
    case Op::page_f0:
    case Op::page_f1:
    case Op::page_f2:
    case Op::page_f3:
    case Op::page_f6:
    case Op::macro_to_key:
    case Op::cmd_to_key:
    case Op::unassign_key: break;
  }
  return false;
}

// Whether the value is a lone variable or decimal literal, the operands that
// a minus sign negates by subtraction or in the literal itself.
bool negates_itself(const Value& value) {
  return !value.compound && (value.constant_form || value.is_variable || value.real_constant);
}

// Whether the operation is a minus sign before an operand that the code
// spells as an operation: 0 - variable, or an operand of another form times
// -1; then the operand negated is `negated`.
bool is_negation(const OperatorRow& row, const Value& left, const Value& right, const Value*& negated) {
  const bool subtract = row.name == "-" && right.is_variable && !right.compound;
  negated = &right;
  if (subtract && row.operand == TypeCode::integer && left.constant_form == Op::byte_constant && left.constant == 0) return true;
  if (subtract && row.operand == TypeCode::real && left.real_constant == Real6{}) return true;
  // A computed value times -1 gains nothing from a minus sign, which would
  // need the parentheses that it saves as a right operand.
  negated = &left;
  if (row.name != "*" || negates_itself(left) || left.compound || left.text.starts_with('-')) return false;
  return row.operand == TypeCode::integer ? right.constant_form == Op::dword_constant && right.constant == 0xFFFFFFFF
                                          : right.real_constant == kRealMinusOne;
}

// A binary operator: the value before it on the left, its right operand in
// parentheses when that is itself computed by an operator. The result takes
// the place of the left operand.
void operator_value(const OperatorRow& row, std::size_t address, ValueStack& stack,
                    std::optional<CodeFault>& fault) {
  const std::optional<std::span<Value>> taken = top_values(stack, 2, address, fault);
  if (!taken) return;
  Value& left = (*taken)[0];
  const Value& right = (*taken)[1];
  if (plain_value(left, fault) && plain_value(right, fault) && (left.type != row.operand || right.type != row.operand)) {
    set_fault(fault, address, "operands of another type than the operator takes");
  }
  // The result takes the left operand's place, and its text's storage.
  const Value* negated = nullptr;
  const bool negation = is_negation(row, left, right, negated);
  if (negation) {
    std::string& text = stack.scratch;
    text.assign(1, '-');
    text += negated->text;
    left.text.assign(text);
  } else {
    // The left operand's text grows in place: a long chain of operators is
    // written in time proportional to its length.
    left.text += ' ';
    left.text += row.name;
    left.text += ' ';
    if (right.compound) left.text += '(';
    left.text += right.text;
    if (right.compound) left.text += ')';
  }
  const std::size_t address_of_left = left.address;
  renew(left);
  left.type = row.result;
  left.address = address_of_left;
  left.compound = !negation;
  stack.pop_back();
}

// A function call: its name, and its arguments in parentheses when it has any.
[[gnu::noinline]] void function_value(const FunctionRow& row, std::size_t address, const VariableCounts& vars, ValueStack& stack,
                    std::optional<CodeFault>& fault) {
  const std::optional<std::span<Value>> taken = top_values(stack, row.args.count, address, fault);
  if (!taken) return;
  std::string& text = stack.scratch;
  text.assign(row.name);
  for (std::size_t i = 0; i < taken->size(); ++i) {
    text += i == 0 ? "(" : ", ";
    append_argument(text, (*taken)[i], row.args.types[i], vars, fault);
  }
  if (!taken->empty()) text += ')';
  const std::size_t first = taken->empty() ? address : taken->front().address;
  stack.resize(stack.size() - taken->size());
  push_operand(stack, row.result, first).text.assign(text);
}

}  // namespace

Value& ValueStack::emplace_back() {
  if (count == slots.size()) return slots.emplace_back(), slots[count++];
  Value& value = slots[count++];
  renew(value);
  value.text.clear();
  return value;
}

void set_fault(std::optional<CodeFault>& fault, std::size_t address, std::string why) {
  if (!fault) fault = CodeFault{address, std::move(why)};
}

void set_fault(std::optional<CodeFault>& fault, std::size_t address, const char* why) {
  if (!fault) fault = CodeFault{address, why};
}

std::size_t declared(const VariableCounts& vars, TypeCode type) {
  // The place of each type code's count, one past them for the codes of none.
  static constexpr auto kCountOf = [] {
    std::array<std::uint8_t, kTypeCodeSpace> places{};
    places.fill(static_cast<std::uint8_t>(mac::kVariableCountTypes.size()));
    for (std::size_t i = 0; i < mac::kVariableCountTypes.size(); ++i) {
      places[static_cast<std::size_t>(mac::kVariableCountTypes[i])] = static_cast<std::uint8_t>(i);
    }
    return places;
  }();
  const auto code = static_cast<std::size_t>(type);
  const std::size_t place = code < kCountOf.size() ? kCountOf[code] : vars.counts.size();
  return place < vars.counts.size() ? vars.counts[place] : 0;
}

namespace {

// A slot of no declared variable: out of line, as the text of its fault is
// made where it is kept.
[[gnu::noinline]] void undeclared_variable(std::string& out, TypeCode type, std::size_t slot, std::size_t address,
                                           std::optional<CodeFault>& fault) {
  set_fault(fault, address, "slot " + std::to_string(slot) + " of no declared " + std::string(type_name(type)) + " variable");
  out += '?';
}

}  // namespace

void append_variable(std::string& out, const VariableCounts& vars, TypeCode type, std::size_t slot, std::size_t address,
                     std::optional<CodeFault>& fault) {
  if (slot == 0 || slot > declared(vars, type)) {
    undeclared_variable(out, type, slot, address, fault);
    return;
  }
  append_variable_name(out, type, slot);
}

bool apply_value_instruction(const mac::Instruction& ins, const VariableCounts& vars, RealLiterals& reals,
                             ValueStack& stack, std::optional<CodeFault>& fault) {
  using enum mac::InstructionKind;
  switch (ins.kind) {
    case opcode: return opcode_value(ins, vars, reals, stack, fault);
    case function: function_value(*ins.function, ins.address, vars, stack, fault); return true;
    case sysvar_read: push_operand(stack, ins.sysvar->type, ins.address).text.assign(ins.sysvar->name); return true;
    case binary_operator: operator_value(*ins.binary_operator, ins.address, stack, fault); return true;
    case simple_command:
    case command:
    case sysvar_write:
    case undecodable: break;
  }
  return false;
}

void append_argument(std::string& out, const Value& value, ArgType arg, const VariableCounts& vars,
                     std::optional<CodeFault>& fault) {
  if (const std::optional<TypeCode> variable = referenced_type(arg)) {
    if (value.constant_form != Op::byte_constant) {
      set_fault(fault, value.address, "a variable argument that is no slot constant");
      out += '?';
      return;
    }
    append_variable(out, vars, *variable, value.constant, value.address, fault);
    return;
  }
  if (!plain_value(value, fault)) {
    out += '?';
    return;
  }
  if (value.type != value_type(arg)) {
    set_fault(fault, value.address, "an argument of another type than it must have");
    out += '?';
    return;
  }
  out += value.text;
}

void append_key_argument(std::string& out, const Value& value, KeyLiterals& keys, std::optional<CodeFault>& fault) {
  if (value.constant_form == Op::word_constant) {
    const KeyCode key{static_cast<std::uint8_t>(value.constant & 0xFF), static_cast<std::uint8_t>(value.constant >> 8)};
    if (const std::optional<std::string>& literal = key_literal(keys, key)) {
      out += *literal;
      return;
    }
  }
  if (!plain_value(value, fault)) {
    out += '?';
    return;
  }
  if (value.type != TypeCode::integer) {
    set_fault(fault, value.address, "a key argument that is no integer");
    out += '?';
    return;
  }
  out += value.text;
}

std::optional<std::span<Value>> top_values(ValueStack& stack, std::size_t count, std::size_t address,
                                           std::optional<CodeFault>& fault) {
  if (stack.size() < count) {
    set_fault(fault, address, "an operation without the values it takes");
    return std::nullopt;
  }
  return stack.values().last(count);
}

}  // namespace quorc::dis
