#include "mac/instructions.hpp"

#include <algorithm>

#include "mac/record.hpp"

namespace quorc::mac {

namespace {

constexpr std::string_view kNoMeaning = "decodes as nothing";
constexpr std::string_view kCutOff = "operands cut off by the end of the code";
constexpr std::size_t kKeyBytes = 2;  // a key in a KEY_IN list: character byte, scan byte

// The length of a KEY_IN list's operands from its position word through its
// end mark; none when the code ends first.
std::optional<std::size_t> key_list_length(std::span<const std::uint8_t> operands) {
  for (std::size_t at = 2; at < operands.size(); at += kKeyBytes) {
    if (operands[at] == kKeyListEnd) return at + 1;
  }
  return std::nullopt;
}

// The length of the operands that `shape` puts after an opcode, read from
// the bytes that follow it, with the fields they set; none, and no field
// set, when the code ends first. Numbers are stored low byte first.
std::optional<std::size_t> read_operands(Operands shape, std::span<const std::uint8_t> operands, Instruction& ins) {
  const std::size_t left = operands.size();
  const std::uint8_t* const at = operands.data();
  switch (shape) {
    case Operands::none:
    case Operands::page_prefix: return 0;
    case Operands::byte:
      if (left < 1) return std::nullopt;
      ins.value = at[0];
      return 1;
    case Operands::word:
      if (left < 2) return std::nullopt;
      ins.value = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8u;
      return 2;
    case Operands::dword:
      if (left < 4) return std::nullopt;
      ins.value = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8u | std::uint32_t{at[2]} << 16u |
                  std::uint32_t{at[3]} << 24u;
      return 4;
    case Operands::counted_string: {
      if (left < 1 || left < 1 + std::size_t{at[0]}) return std::nullopt;
      ins.text = operands.subspan(1, at[0]);
      return 1 + std::size_t{at[0]};
    }
    case Operands::real: {
      if (left < 1) return std::nullopt;
      if (at[0] != kRealConstantSlot) {
        ins.value = at[0];
        return 1;
      }
      if (left < 1 + std::tuple_size_v<Real6>) return std::nullopt;
      ins.value = at[0];
      Real6 real{};
      std::copy_n(at + 1, real.size(), real.begin());
      ins.real = real;
      return 1 + real.size();
    }
    case Operands::key_list: {
      const std::optional<std::size_t> length = left < 2 ? std::nullopt : key_list_length(operands);
      if (!length) return std::nullopt;
      ins.value = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8u;
      ins.text = operands.subspan(2, *length - 3);
      return length;
    }
  }
  return std::nullopt;
}

// The row that a page and a code name, worked out once from the tables in
// the order the decoder searches them: a fixed opcode, then a command, a
// function, a system variable read or assignment, and an operator when
// unprefixed; in each table the first row that has the bytes. Page 0 holds
// the unprefixed codes, the pages after it those after each page prefix, in
// the order of the opcode table.
struct CodeEntry {
  InstructionKind kind = InstructionKind::undecodable;  // `opcode` for a fixed opcode
  std::uint8_t page = 0;                                // of the codes after a page prefix; 0 for the rest
  std::uint16_t row = 0;                                // in the table of the kind
};

inline constexpr std::size_t kCodes = 256;
inline constexpr std::uint8_t kNoPage = 0xFF;
inline constexpr std::uint16_t kNoSimpleCommand = 0xFFFF;
inline constexpr std::size_t kPages =
    1 + static_cast<std::size_t>(std::ranges::count(kOpcodeTable, Operands::page_prefix, &OpcodeRow::operands));

struct CodeTable {
  std::array<std::uint8_t, kCodes> page_of{};  // the page after each page prefix byte; kNoPage for other bytes
  std::array<CodeEntry, kCodes * kPages> entries{};
  std::array<std::uint16_t, kCodes> simple_commands{};  // the row of each command number
};

// Enters a row unless an earlier one has the bytes; a prefix that is no
// page prefix is never decoded.
constexpr void enter(CodeTable& table, std::uint8_t prefix, std::uint8_t code, InstructionKind kind, std::size_t row) {
  const std::uint8_t page = prefix == 0 ? 0 : table.page_of[prefix];
  if (page == kNoPage) return;
  CodeEntry& entry = table.entries[page * kCodes + code];
  if (entry.kind == InstructionKind::undecodable) entry = {kind, 0, static_cast<std::uint16_t>(row)};
}

constexpr CodeTable build_code_table() {
  CodeTable table;
  table.page_of.fill(kNoPage);
  table.simple_commands.fill(kNoSimpleCommand);
  std::uint8_t pages = 1;
  for (const OpcodeRow& row : kOpcodeTable) {
    if (row.operands == Operands::page_prefix) table.page_of[row.code] = pages++;
  }
  using enum InstructionKind;
  for (std::size_t i = 0; i < kOpcodeTable.size(); ++i) enter(table, kOpcodeTable[i].page, kOpcodeTable[i].code, opcode, i);
  // A page prefix leads to its page when the unprefixed code reads as it.
  for (std::size_t code = 0; code < kCodes; ++code) {
    CodeEntry& entry = table.entries[code];
    if (entry.kind == opcode && kOpcodeTable[entry.row].operands == Operands::page_prefix) entry.page = table.page_of[code];
  }
  for (std::size_t i = 0; i < kCommandTable.size(); ++i) {
    const CommandRow& row = kCommandTable[i];
    if (row.kind == CommandKind::own_opcode) enter(table, row.prefix, row.code, command, i);
    if (row.kind == CommandKind::simple && table.simple_commands[row.code] == kNoSimpleCommand) {
      table.simple_commands[row.code] = static_cast<std::uint16_t>(i);
    }
  }
  for (std::size_t i = 0; i < kFunctionTable.size(); ++i) {
    const FunctionRow& row = kFunctionTable[i];
    if (row.kind == FunctionKind::function) enter(table, row.prefix, row.code, function, i);
  }
  for (std::size_t i = 0; i < kSysVarTable.size(); ++i) enter(table, kSysVarTable[i].prefix, kSysVarTable[i].read_code, sysvar_read, i);
  for (std::size_t i = 0; i < kSysVarTable.size(); ++i) enter(table, kSysVarTable[i].prefix, kSysVarTable[i].write_code, sysvar_write, i);
  for (std::size_t i = 0; i < kOperatorTable.size(); ++i) enter(table, 0, kOperatorTable[i].opcode, binary_operator, i);
  return table;
}

inline constexpr CodeTable kCodeTable = build_code_table();

// The simple command of that number, or none.
const CommandRow* simple_command(std::uint8_t number) {
  const std::uint16_t row = kCodeTable.simple_commands[number];
  return row == kNoSimpleCommand ? nullptr : &kCommandTable[row];
}

// The instructions are filled in where they are kept, which spares copying
// them: each function below completes `ins`, which starts as made by default.

// A fixed opcode whose code takes `opcode_bytes` bytes at the start of `rest`.
void fixed_opcode(const OpcodeRow& row, std::span<const std::uint8_t> rest, std::size_t opcode_bytes, Instruction& ins) {
  ins.opcode = &row;
  const std::optional<std::size_t> length = read_operands(row.operands, rest.subspan(opcode_bytes), ins);
  if (!length) {
    ins.bytes = rest;
    ins.fault = kCutOff;
    return;
  }
  ins.bytes = rest.first(opcode_bytes + *length);
  ins.kind = InstructionKind::opcode;
  if (row.op == Op::editor_command) {
    ins.command = simple_command(static_cast<std::uint8_t>(ins.value));
    ins.kind = ins.command != nullptr ? InstructionKind::simple_command : InstructionKind::undecodable;
    if (ins.command == nullptr) ins.fault = kNoMeaning;
  }
}

// The instruction of the entry of a page and code, whose bytes start `rest`
// and take `code_bytes` of it before any operands.
void table_instruction(const CodeEntry& entry, std::span<const std::uint8_t> rest, std::size_t code_bytes,
                       Instruction& ins) {
  if (entry.kind == InstructionKind::opcode) {
    fixed_opcode(kOpcodeTable[entry.row], rest, code_bytes, ins);
    return;
  }
  ins.bytes = rest.first(code_bytes);
  ins.kind = entry.kind;
  switch (entry.kind) {
    case InstructionKind::opcode: break;
    case InstructionKind::command: ins.command = &kCommandTable[entry.row]; break;
    case InstructionKind::function: ins.function = &kFunctionTable[entry.row]; break;
    case InstructionKind::sysvar_read:
    case InstructionKind::sysvar_write: ins.sysvar = &kSysVarTable[entry.row]; break;
    case InstructionKind::binary_operator: ins.binary_operator = &kOperatorTable[entry.row]; break;
    case InstructionKind::simple_command:
    case InstructionKind::undecodable: ins.kind = InstructionKind::undecodable; ins.fault = kNoMeaning; break;
  }
}

// The instruction at the start of `rest`, which is not empty; a page prefix
// and the code after it.
void read_instruction(std::span<const std::uint8_t> rest, Instruction& ins) {
  const CodeEntry& entry = kCodeTable.entries[rest[0]];
  if (entry.page == 0) {
    table_instruction(entry, rest, 1, ins);
  } else if (rest.size() < 2) {
    ins.bytes = rest;
    ins.fault = kCutOff;
  } else {
    table_instruction(kCodeTable.entries[entry.page * kCodes + rest[1]], rest, 2, ins);
  }
}

}  // namespace

std::size_t first_instruction(std::span<const std::uint8_t> code) { return std::min(kCodePrefixBytes, code.size()); }

void decode_instruction(std::span<const std::uint8_t> code, std::size_t address, Instruction& ins) {
  // Field by field: assigning a default-made instruction clears the whole
  // struct in one block operation that costs more than the decoding.
  ins.address = address;
  ins.bytes = {};
  ins.kind = InstructionKind::undecodable;
  ins.opcode = nullptr;
  ins.command = nullptr;
  ins.function = nullptr;
  ins.sysvar = nullptr;
  ins.binary_operator = nullptr;
  ins.value = 0;
  ins.real.reset();
  ins.text = {};
  ins.fault = {};
  read_instruction(code.subspan(address), ins);
}

void decode_instructions(std::span<const std::uint8_t> code, std::vector<Instruction>& into) {
  std::size_t count = 0;
  std::size_t made = into.size();  // kept apart: the size of a vector of these takes a division
  for (std::size_t at = first_instruction(code); at < code.size(); at += into[count++].bytes.size()) {
    if (count == made) {
      into.emplace_back();
      ++made;
    }
    decode_instruction(code, at, into[count]);
  }
  into.resize(count);
}

std::vector<Instruction> decode_instructions(std::span<const std::uint8_t> code) {
  std::vector<Instruction> all;
  decode_instructions(code, all);
  return all;
}

std::optional<std::size_t> jump_target(const Instruction& instruction) {
  if (instruction.kind != InstructionKind::opcode) return std::nullopt;
  const Op op = instruction.opcode->op;
  if (op == Op::call || op == Op::jump || op == Op::jump_if_false) return instruction.value;
  return std::nullopt;
}

}  // namespace quorc::mac
