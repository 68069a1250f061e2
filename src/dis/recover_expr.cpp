#include "dis/recover_expr.hpp"

#include <limits>

#include "dis/recover_text.hpp"
#include "lang/keys.hpp"

namespace quorc::dis {

namespace {

constexpr std::uint32_t kSmallestWord = 256;     // below this the compiler writes one byte
constexpr std::uint32_t kLargestWord = 0xFFFF;   // above this it writes four
constexpr std::string_view kSmallestInteger = "$80000000";  // no decimal literal reaches it

// A value that is an operand of its own.
Value operand(std::string text, TypeCode type, std::size_t address) {
  Value value;
  value.text = std::move(text);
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
Value integer_constant(const mac::Instruction& ins, std::optional<CodeFault>& fault) {
  Value value = operand({}, TypeCode::integer, ins.address);
  value.constant_form = ins.opcode->op;
  value.constant = ins.value;
  const auto number = static_cast<std::int32_t>(ins.value);
  if (ins.opcode->op == Op::byte_constant || (ins.opcode->op == Op::word_constant && ins.value >= kSmallestWord)) {
    value.text = std::to_string(ins.value);
  } else if (ins.opcode->op == Op::dword_constant) {
    if (number >= 0 && ins.value <= kLargestWord) {
      set_fault(fault, ins.address, "a four-byte constant of a value the compiler writes shorter");
    } else if (number == std::numeric_limits<std::int32_t>::min()) {
      value.text = kSmallestInteger;
    } else {
      value.text = number < 0 ? "-" + std::to_string(-static_cast<std::int64_t>(number)) : std::to_string(number);
    }
  }
  return value;
}

// READ_REAL: a real variable, or a constant written as a literal.
Value real_operand(const mac::Instruction& ins, const VariableCounts& vars, std::optional<CodeFault>& fault) {
  if (!ins.real) {
    const std::optional<std::string> name = declared_variable(vars, TypeCode::real, ins.value, ins.address, fault);
    Value value = operand(name.value_or("?"), TypeCode::real, ins.address);
    value.is_variable = true;
    return value;
  }
  const std::string magnitude = shortest_real_literal(*ins.real);
  if (magnitude.empty()) set_fault(fault, ins.address, "a real constant no literal converts to");
  const bool negative = ((*ins.real)[5] & kRealSignBit) != 0;
  Value value = operand(negative ? "-" + magnitude : magnitude, TypeCode::real, ins.address);
  value.real_constant = ins.real;
  return value;
}

// A variable read: strings and characters as string values.
Value variable_operand(const mac::Instruction& ins, TypeCode type, const VariableCounts& vars,
                       std::optional<CodeFault>& fault) {
  const std::optional<std::string> name = declared_variable(vars, type, ins.value, ins.address, fault);
  Value value = operand(name.value_or("?"), type == TypeCode::character ? TypeCode::string : type, ins.address);
  value.is_variable = true;
  return value;
}

// The variable that SEG or OFS names by its slot and type constants.
std::optional<std::string> addressed_variable(const Value& slot, const Value& type, const VariableCounts& vars,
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
    return std::nullopt;
  }
  return declared_variable(vars, static_cast<TypeCode>(type.constant), slot.constant, slot.address, fault);
}

// SEG(variable) or OFS(variable).
bool address_operand(const mac::Instruction& ins, const VariableCounts& vars, std::vector<Value>& stack,
                     std::optional<CodeFault>& fault) {
  const std::optional<std::vector<Value>> taken = take_values(stack, 2, ins.address, fault);
  if (!taken) return true;
  const std::optional<std::string> name = addressed_variable((*taken)[0], (*taken)[1], vars, fault);
  stack.push_back(operand(std::string(ins.opcode->name) + "(" + name.value_or("?") + ")", TypeCode::integer, (*taken)[0].address));
  return true;
}

// The fixed opcodes that yield a value.
bool opcode_value(const mac::Instruction& ins, const VariableCounts& vars, std::vector<Value>& stack,
                  std::optional<CodeFault>& fault) {
  switch (ins.opcode->op) {
    case Op::read_integer: stack.push_back(variable_operand(ins, TypeCode::integer, vars, fault)); return true;
    case Op::read_string: stack.push_back(variable_operand(ins, TypeCode::string, vars, fault)); return true;
    case Op::read_character: stack.push_back(variable_operand(ins, TypeCode::character, vars, fault)); return true;
    case Op::read_real: stack.push_back(real_operand(ins, vars, fault)); return true;
    case Op::byte_constant:
    case Op::word_constant:
    case Op::dword_constant: stack.push_back(integer_constant(ins, fault)); return true;
    case Op::string_constant: {
      const std::optional<std::string> text = string_literal_text(ins.text);
      if (!text) set_fault(fault, ins.address, "a string constant longer than a literal may be");
      stack.push_back(operand(text.value_or("''"), TypeCode::string, ins.address));
      return true;
    }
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

// The minus sign before an operand that the code spells as an operation:
// 0 - variable, or an operand of another form times -1. Empty when the
// operation is none of these.
std::string negated_text(const OperatorRow& row, const Value& left, const Value& right) {
  const bool subtract = row.name == "-" && right.is_variable && !right.compound;
  if (subtract && row.operand == TypeCode::integer && left.constant_form == Op::byte_constant && left.constant == 0) {
    return "-" + right.text;
  }
  if (subtract && row.operand == TypeCode::real && left.real_constant == Real6{}) return "-" + right.text;
  // A computed value times -1 gains nothing from a minus sign, which would
  // need the parentheses that it saves as a right operand.
  if (row.name != "*" || negates_itself(left) || left.compound || left.text.starts_with('-')) return {};
  const bool minus_one = row.operand == TypeCode::integer
                             ? right.constant_form == Op::dword_constant && right.constant == 0xFFFFFFFF
                             : right.real_constant == kRealMinusOne;
  if (!minus_one) return {};
  return "-" + left.text;
}

// A binary operator: the value before it on the left, its right operand in
// parentheses when that is itself computed by an operator.
void operator_value(const OperatorRow& row, std::size_t address, std::vector<Value>& stack,
                    std::optional<CodeFault>& fault) {
  std::optional<std::vector<Value>> taken = take_values(stack, 2, address, fault);
  if (!taken) return;
  Value& left = (*taken)[0];
  const Value& right = (*taken)[1];
  if (plain_value(left, fault) && plain_value(right, fault) && (left.type != row.operand || right.type != row.operand)) {
    set_fault(fault, address, "operands of another type than the operator takes");
  }
  if (std::string negated = negated_text(row, left, right); !negated.empty()) {
    stack.push_back(operand(std::move(negated), row.result, left.address));
    return;
  }
  // The left operand's text grows in place: a long chain of operators is
  // written in time proportional to its length.
  std::string text = std::move(left.text);
  text += " ";
  text += row.name;
  text += " ";
  text += right.compound ? "(" + right.text + ")" : right.text;
  Value value = operand(std::move(text), row.result, left.address);
  value.compound = true;
  stack.push_back(std::move(value));
}

// A function call: its name, and its arguments in parentheses when it has any.
void function_value(const FunctionRow& row, std::size_t address, const VariableCounts& vars, std::vector<Value>& stack,
                    std::optional<CodeFault>& fault) {
  const std::optional<std::vector<Value>> taken = take_values(stack, row.args.count, address, fault);
  if (!taken) return;
  std::string text(row.name);
  for (std::size_t i = 0; i < taken->size(); ++i) {
    text += (i == 0 ? "(" : ", ") + argument_text((*taken)[i], row.args.types[i], vars, fault).value_or("?");
  }
  if (!taken->empty()) text += ")";
  stack.push_back(operand(text, row.result, taken->empty() ? address : taken->front().address));
}

}  // namespace

void set_fault(std::optional<CodeFault>& fault, std::size_t address, std::string why) {
  if (!fault) fault = CodeFault{address, std::move(why)};
}

std::size_t declared(const VariableCounts& vars, TypeCode type) {
  for (std::size_t i = 0; i < mac::kVariableCountTypes.size(); ++i) {
    if (mac::kVariableCountTypes[i] == type) return vars.counts[i];
  }
  return 0;
}

std::optional<std::string> declared_variable(const VariableCounts& vars, TypeCode type, std::size_t slot,
                                             std::size_t address, std::optional<CodeFault>& fault) {
  if (slot == 0 || slot > declared(vars, type)) {
    set_fault(fault, address, "slot " + std::to_string(slot) + " of no declared " + std::string(type_name(type)) + " variable");
    return std::nullopt;
  }
  return variable_name(type, slot);
}

bool apply_value_instruction(const mac::Instruction& ins, const VariableCounts& vars, std::vector<Value>& stack,
                             std::optional<CodeFault>& fault) {
  using enum mac::InstructionKind;
  switch (ins.kind) {
    case opcode: return opcode_value(ins, vars, stack, fault);
    case function: function_value(*ins.function, ins.address, vars, stack, fault); return true;
    case sysvar_read: stack.push_back(operand(std::string(ins.sysvar->name), ins.sysvar->type, ins.address)); return true;
    case binary_operator: operator_value(*ins.binary_operator, ins.address, stack, fault); return true;
    case simple_command:
    case command:
    case sysvar_write:
    case undecodable: break;
  }
  return false;
}

std::optional<std::string> argument_text(const Value& value, ArgType arg, const VariableCounts& vars,
                                         std::optional<CodeFault>& fault) {
  if (const std::optional<TypeCode> variable = referenced_type(arg)) {
    if (value.constant_form != Op::byte_constant) {
      set_fault(fault, value.address, "a variable argument that is no slot constant");
      return std::nullopt;
    }
    return declared_variable(vars, *variable, value.constant, value.address, fault);
  }
  if (!plain_value(value, fault)) return std::nullopt;
  if (value.type != value_type(arg)) {
    set_fault(fault, value.address, "an argument of another type than it must have");
    return std::nullopt;
  }
  return value.text;
}

std::optional<std::string> key_argument_text(const Value& value, std::optional<CodeFault>& fault) {
  if (value.constant_form == Op::word_constant) {
    const KeyCode key{static_cast<std::uint8_t>(value.constant & 0xFF), static_cast<std::uint8_t>(value.constant >> 8)};
    if (const std::optional<std::string> literal = key_literal(key)) return literal;
  }
  if (!plain_value(value, fault)) return std::nullopt;
  if (value.type != TypeCode::integer) {
    set_fault(fault, value.address, "a key argument that is no integer");
    return std::nullopt;
  }
  return value.text;
}

std::optional<std::vector<Value>> take_values(std::vector<Value>& stack, std::size_t count, std::size_t address,
                                              std::optional<CodeFault>& fault) {
  if (stack.size() < count) {
    set_fault(fault, address, "an operation without the values it takes");
    return std::nullopt;
  }
  std::vector<Value> taken(stack.end() - static_cast<std::ptrdiff_t>(count), stack.end());
  stack.resize(stack.size() - count);
  return taken;
}

}  // namespace quorc::dis
