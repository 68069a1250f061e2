// Reads a record's code block back instruction by instruction, with the
// language tables as the only source of names and operand shapes. Where
// several rows have the same bytes, the lookup by bytes names the first of
// them in table order, so the same bytes always read the same way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/opcodes.hpp"
#include "lang/operators.hpp"
#include "lang/real.hpp"
#include "lang/sysvars.hpp"

namespace quorc::mac {

enum class InstructionKind : std::uint8_t {
  opcode,          // a fixed opcode with its inline operands
  simple_command,  // the editor-command opcode and a command number
  command,         // a command with an opcode of its own
  function,
  sysvar_read,
  sysvar_write,
  binary_operator,
  undecodable,  // bytes that read as nothing; `fault` says why
};

// Every field has its default here and is set again in decode_instruction.
struct Instruction {
  std::size_t address = 0;              // offset in the code block, as code addresses count
  std::span<const std::uint8_t> bytes;  // the instruction's bytes, operands included
  InstructionKind kind = InstructionKind::undecodable;
  const OpcodeRow* opcode = nullptr;    // opcode and simple_command
  const CommandRow* command = nullptr;  // simple_command and command
  const FunctionRow* function = nullptr;
  const SysVarRow* sysvar = nullptr;
  const OperatorRow* binary_operator = nullptr;
  std::uint32_t value = 0;              // the inline byte, word or dword; KEY_IN's position word
  std::optional<Real6> real;            // the constant after READ_REAL's slot 0
  std::span<const std::uint8_t> text;   // a STRING's characters; KEY_IN's key pairs
  std::string_view fault;               // undecodable only
};

// Every instruction of a code block after its code prefix, in address
// order, covering each byte once. It never reads outside `code`.
std::vector<Instruction> decode_instructions(std::span<const std::uint8_t> code);

// The same into `into`, whose storage is used again.
void decode_instructions(std::span<const std::uint8_t> code, std::vector<Instruction>& into);

// One at a time: the address of the first instruction after the code
// prefix, and the instruction at an address inside `code` where one starts,
// decoded into `ins`, every field of which is set, so that one instruction's
// storage serves for the next; that starts right after its bytes.
std::size_t first_instruction(std::span<const std::uint8_t> code);
void decode_instruction(std::span<const std::uint8_t> code, std::size_t address, Instruction& ins);

// The jump or call target of an instruction that has one.
std::optional<std::size_t> jump_target(const Instruction& instruction);

}  // namespace quorc::mac
