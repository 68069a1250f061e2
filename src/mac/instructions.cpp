#include "mac/instructions.hpp"

#include <algorithm>

#include "mac/record.hpp"

namespace quorc::mac {

namespace {

constexpr std::string_view kNoMeaning = "decodes as nothing";
constexpr std::string_view kCutOff = "operands cut off by the end of the code";
constexpr std::size_t kKeyBytes = 2;  // a key in a KEY_IN list: character byte, scan byte

// Bytes low first, as the code stores numbers.
std::uint32_t little_endian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i > 0; --i) value = value << 8 | bytes[i - 1];
  return value;
}

// The length of a KEY_IN list's operands from its position word through its
// end mark; none when the code ends first.
std::optional<std::size_t> key_list_length(std::span<const std::uint8_t> operands) {
  for (std::size_t at = 2; at < operands.size(); at += kKeyBytes) {
    if (operands[at] == kKeyListEnd) return at + 1;
  }
  return std::nullopt;
}

// The length of the operands that `shape` puts after an opcode, read from
// the bytes that follow it; none when the code ends first.
std::optional<std::size_t> operand_length(Operands shape, std::span<const std::uint8_t> operands) {
  std::size_t length = 0;
  switch (shape) {
    case Operands::none:
    case Operands::page_prefix: length = 0; break;
    case Operands::byte: length = 1; break;
    case Operands::word: length = 2; break;
    case Operands::dword: length = 4; break;
    case Operands::counted_string:
      if (operands.empty()) return std::nullopt;
      length = 1 + std::size_t{operands[0]};
      break;
    case Operands::real:
      if (operands.empty()) return std::nullopt;
      length = operands[0] == kRealConstantSlot ? 1 + std::tuple_size_v<Real6> : 1;
      break;
    case Operands::key_list: return operands.size() < 2 ? std::nullopt : key_list_length(operands);
  }
  if (length > operands.size()) return std::nullopt;
  return length;
}

// The fields of a fixed opcode's operands, whose bytes are whole.
void read_operands(Instruction& ins, std::span<const std::uint8_t> operands) {
  switch (ins.opcode->operands) {
    case Operands::byte:
    case Operands::word:
    case Operands::dword: ins.value = little_endian(operands); break;
    case Operands::counted_string: ins.text = operands.subspan(1); break;
    case Operands::real:
      ins.value = operands[0];
      if (operands.size() > 1) {
        Real6 real{};
        std::ranges::copy(operands.subspan(1), real.begin());
        ins.real = real;
      }
      break;
    case Operands::key_list:
      ins.value = little_endian(operands.first(2));
      ins.text = operands.subspan(2, operands.size() - 3);
      break;
    case Operands::none:
    case Operands::page_prefix: break;
  }
}

// A fixed opcode whose code takes `opcode_bytes` bytes at the start of `rest`.
Instruction fixed_opcode(const OpcodeRow& row, std::span<const std::uint8_t> rest, std::size_t opcode_bytes) {
  Instruction ins;
  ins.opcode = &row;
  const std::optional<std::size_t> length = operand_length(row.operands, rest.subspan(opcode_bytes));
  if (!length) {
    ins.bytes = rest;
    ins.fault = kCutOff;
    return ins;
  }
  ins.bytes = rest.first(opcode_bytes + *length);
  ins.kind = InstructionKind::opcode;
  read_operands(ins, ins.bytes.subspan(opcode_bytes));
  if (row.op == Op::editor_command) {
    ins.command = find_simple_command(static_cast<std::uint8_t>(ins.value));
    ins.kind = ins.command != nullptr ? InstructionKind::simple_command : InstructionKind::undecodable;
    if (ins.command == nullptr) ins.fault = kNoMeaning;
  }
  return ins;
}

// The row of a table that has these bytes: a command, a function, a system
// variable read or assignment, in that order; an operator when unprefixed.
Instruction table_row(std::uint8_t page, std::uint8_t code, std::span<const std::uint8_t> bytes) {
  Instruction ins;
  ins.bytes = bytes;
  if ((ins.command = find_command_by_code(page, code)) != nullptr) {
    ins.kind = InstructionKind::command;
  } else if ((ins.function = find_function_by_code(page, code)) != nullptr) {
    ins.kind = InstructionKind::function;
  } else if ((ins.sysvar = find_sysvar_read(page, code)) != nullptr) {
    ins.kind = InstructionKind::sysvar_read;
  } else if ((ins.sysvar = find_sysvar_write(page, code)) != nullptr) {
    ins.kind = InstructionKind::sysvar_write;
  } else if (page == 0 && (ins.binary_operator = find_operator_by_opcode(code)) != nullptr) {
    ins.kind = InstructionKind::binary_operator;
  } else {
    ins.fault = kNoMeaning;
  }
  return ins;
}

// The instruction after a page prefix, the first byte of `rest`.
Instruction paged_instruction(std::span<const std::uint8_t> rest) {
  if (rest.size() < 2) {
    Instruction ins;
    ins.bytes = rest;
    ins.fault = kCutOff;
    return ins;
  }
  if (const OpcodeRow* row = find_opcode(rest[0], rest[1]); row != nullptr) return fixed_opcode(*row, rest, 2);
  return table_row(rest[0], rest[1], rest.first(2));
}

// The instruction at the start of `rest`, which is not empty.
Instruction instruction_at(std::span<const std::uint8_t> rest) {
  const OpcodeRow* row = find_opcode(0, rest[0]);
  if (row == nullptr) return table_row(0, rest[0], rest.first(1));
  if (row->operands == Operands::page_prefix) return paged_instruction(rest);
  return fixed_opcode(*row, rest, 1);
}

}  // namespace

std::vector<Instruction> decode_instructions(std::span<const std::uint8_t> code) {
  std::vector<Instruction> all;
  for (std::size_t at = std::min(kCodePrefixBytes, code.size()); at < code.size();) {
    Instruction ins = instruction_at(code.subspan(at));
    ins.address = at;
    at += ins.bytes.size();
    all.push_back(ins);
  }
  return all;
}

std::optional<std::size_t> jump_target(const Instruction& instruction) {
  if (instruction.kind != InstructionKind::opcode) return std::nullopt;
  const Op op = instruction.opcode->op;
  if (op == Op::call || op == Op::jump || op == Op::jump_if_false) return instruction.value;
  return std::nullopt;
}

}  // namespace quorc::mac
