// The instruction decoder: each kind of instruction read back with its
// operands, the same bytes always named by the same row, and bytes that read
// as nothing, cut short or not, covered without reading past the code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/opcodes.hpp"
#include "lang/operators.hpp"
#include "lang/sysvars.hpp"
#include "mac/instructions.hpp"
#include "mac/record.hpp"
#include "support/bytes.hpp"

namespace quorc::mac {
namespace {

constexpr std::string_view kPrefix = "00 01 00 00 AA ";

// The instructions of a code block, which they view: it must outlive them.
std::vector<Instruction> decoded(const std::string& code) { return decode_instructions(test::bytes_of(code)); }

// The name an instruction's row gives it.
std::string_view row_name(const Instruction& ins) {
  switch (ins.kind) {
    case InstructionKind::opcode: return ins.opcode->name;
    case InstructionKind::simple_command:
    case InstructionKind::command: return ins.command->name;
    case InstructionKind::function: return ins.function->name;
    case InstructionKind::sysvar_read:
    case InstructionKind::sysvar_write: return ins.sysvar->name;
    case InstructionKind::binary_operator: return ins.binary_operator->name;
    case InstructionKind::undecodable: break;
  }
  return "???";
}

struct OneInstruction {
  std::string_view hex;
  InstructionKind kind;
  std::string_view name;
  std::uint32_t value;
};

// Each instruction alone after the prefix: its kind, its row and its inline value.
TEST(Instructions, EachKindReadsBackWithItsOperands) {
  using enum InstructionKind;
  const OneInstruction cases[] = {
      {"01 07", opcode, "READ_INT", 7},
      {"E4 FF", opcode, "INT1", 255},
      {"E5 34 12", opcode, "INT2", 0x1234},
      {"E6 FF FF FF FF", opcode, "INT4", 0xFFFFFFFF},
      {"09 12 00", opcode, "GOTO_IF_FALSE", 0x12},
      {"06 00 01", opcode, "CALL", 0x100},
      {"1D 02", opcode, "READ_REAL", 2},
      {"F2 05", opcode, "MACRO_TO_KEY", 0},
      {"F2 53", opcode, "OFS", 0},
      {"92 3A", simple_command, "CR", 0x3A},
      {"07", command, "RET", 0},
      {"F6 51", command, "BEEP", 0},
      {"F3 4E", function, "STR", 0},
      {"F0 56", sysvar_read, "RIGHT_MARGIN", 0},
      {"F0 57", sysvar_write, "RIGHT_MARGIN", 0},
      {"78", sysvar_write, "INSERT_MODE", 0},
      {"14", binary_operator, "+", 0},
      {"18", binary_operator, "+", 0},
      {"05", opcode, "END_MACRO", 0},
      {"00", opcode, "END_OF_CODE", 0},
  };
  for (const OneInstruction& c : cases) {
    SCOPED_TRACE(c.hex);
    const std::vector<Instruction> all = decoded(test::unhex(std::string(kPrefix) + std::string(c.hex)));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].address, kCodePrefixBytes);
    EXPECT_EQ(all[0].kind, c.kind);
    EXPECT_EQ(row_name(all[0]), c.name);
    EXPECT_EQ(all[0].value, c.value);
    EXPECT_EQ(all[0].bytes.size(), test::unhex(c.hex).size());
  }
}

TEST(Instructions, StringsRealsAndKeyListsKeepTheirBytes) {
  const std::string code =
      test::unhex(std::string(kPrefix) + "E7 02 41 42  1D 00 81 00 00 00 00 80  36 19 00 0D 1C 00 47 FF  00");
  const std::vector<Instruction> all = decoded(code);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(test::hex(all[0].text), "41 42");
  ASSERT_TRUE(all[1].real.has_value());
  EXPECT_EQ(decode_real(*all[1].real), -1.0);
  EXPECT_EQ(all[2].address, 0x11u);
  EXPECT_EQ(all[2].value, 0x19u);  // the position word: the address after the list
  EXPECT_EQ(test::hex(all[2].text), "0D 1C 00 47");
  EXPECT_EQ(all[3].address, 0x19u);
  EXPECT_EQ(jump_target(all[3]), std::nullopt);
}

// Rows with the same bytes: the first in table order names them, always.
TEST(Instructions, SharedBytesAreNamedByTheFirstRowInTableOrder) {
  const auto sysvar_of = [](std::string_view hex) {
    return decoded(test::unhex(std::string(kPrefix) + std::string(hex)))[0].sysvar;
  };
  const SysVarRow* r_bx = find_sysvar("R_BX");
  EXPECT_EQ(sysvar_of("F2 42"), r_bx);
  EXPECT_EQ(sysvar_of("F2 43"), r_bx);
  EXPECT_EQ(sysvar_of("F2 44"), find_sysvar("R_CX"));
  EXPECT_EQ(sysvar_of("F2 50")->name, "R_SI");  // R_DI reads with the same bytes, below it
  EXPECT_EQ(sysvar_of("F2 51")->name, "R_DI");
  EXPECT_EQ(sysvar_of("F2 4B")->name, "R_SI");
  // A negated integer variable subtracts it from 0 with the operator's own opcode.
  const std::vector<Instruction> negation = decoded(test::unhex(std::string(kPrefix) + "E4 00 01 01 15"));
  EXPECT_EQ(negation.back().binary_operator, find_operator("-", TypeCode::integer));
}

// The row the tables name bytes by, searched one after the other in table
// order: a fixed opcode, a command, a function, a system variable read or
// assignment, an operator when unprefixed.
struct NamedRow {
  InstructionKind kind = InstructionKind::undecodable;
  const void* row = nullptr;
  bool operator==(const NamedRow&) const = default;
};

NamedRow searched_row(std::uint8_t page, std::uint8_t code) {
  using enum InstructionKind;
  if (const OpcodeRow* row = find_opcode(page, code)) return {opcode, row};
  if (const CommandRow* row = find_command_by_code(page, code)) return {command, row};
  if (const FunctionRow* row = find_function_by_code(page, code)) return {function, row};
  if (const SysVarRow* row = find_sysvar_read(page, code)) return {sysvar_read, row};
  if (const SysVarRow* row = find_sysvar_write(page, code)) return {sysvar_write, row};
  if (const OperatorRow* row = page == 0 ? find_operator_by_opcode(code) : nullptr) return {binary_operator, row};
  return {};
}

NamedRow decoded_row(const Instruction& ins) {
  using enum InstructionKind;
  switch (ins.kind) {
    case opcode: return {opcode, ins.opcode};
    case simple_command:
    case command: return {ins.kind, ins.command};
    case function: return {function, ins.function};
    case sysvar_read:
    case sysvar_write: return {ins.kind, ins.sysvar};
    case binary_operator: return {binary_operator, ins.binary_operator};
    case undecodable: break;
  }
  return {};
}

// Every code alone and after every page prefix, and every command number,
// names the row the tables give when they are searched in order. Operands
// that every shape reads whole follow: a string of none, a real constant, a
// key list of no key.
TEST(Instructions, EveryCodeIsNamedByTheRowTheTablesGiveFirst) {
  const std::string operands = test::unhex("00 00 FF 00 00 00 00 00");
  const auto first = [&](std::initializer_list<int> bytes) {
    std::string code = test::unhex(std::string(kPrefix));
    for (const int b : bytes) code += static_cast<char>(b);
    return decoded_row(decoded(code + operands).front());
  };
  for (int code = 0; code < 256; ++code) {
    const OpcodeRow* row = find_opcode(0, static_cast<std::uint8_t>(code));
    if (row != nullptr && row->op == Op::editor_command) continue;
    if (row != nullptr && row->operands == Operands::page_prefix) {
      for (int paged = 0; paged < 256; ++paged) {
        SCOPED_TRACE(std::to_string(code) + " " + std::to_string(paged));
        EXPECT_EQ(first({code, paged}), searched_row(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(paged)));
      }
      continue;
    }
    SCOPED_TRACE(code);
    EXPECT_EQ(first({code}), searched_row(0, static_cast<std::uint8_t>(code)));
  }
  const std::uint8_t editor_command = opcode_row(Op::editor_command).code;
  for (int number = 0; number < 256; ++number) {
    SCOPED_TRACE(number);
    const CommandRow* row = find_simple_command(static_cast<std::uint8_t>(number));
    const NamedRow expected = row != nullptr ? NamedRow{InstructionKind::simple_command, row} : NamedRow{};
    EXPECT_EQ(first({editor_command, number}), expected);
  }
}

// Every field of an instruction, as the test compares them.
std::string fields(const Instruction& ins) {
  const NamedRow row = decoded_row(ins);
  return std::to_string(ins.address) + " " + test::hex(ins.bytes) + " " + std::to_string(static_cast<int>(ins.kind)) + " " +
         std::to_string(reinterpret_cast<std::uintptr_t>(row.row)) + " " +
         std::to_string(reinterpret_cast<std::uintptr_t>(ins.opcode)) + " " + std::to_string(ins.value) + " " +
         (ins.real ? test::hex(*ins.real) : "none") + " " + test::hex(ins.text) + " " + std::string(ins.fault);
}

// Storage used by other instructions before keeps nothing of them.
TEST(Instructions, DecodingIntoUsedStorageGivesWhatDecodingAfreshGives) {
  const std::string varied = test::unhex(std::string(kPrefix) +
                                         "E7 02 41 42  1D 00 81 00 00 00 00 80  36 19 00 0D 1C 00 47 FF  92 3A  F3 4E  F0 57"
                                         "  14  FF  92 FE  E6 01 02 03 04  1D 02  F2 05  E5 01");
  const std::string plain = test::unhex(std::string(kPrefix) + "01 01 E4 03 0B 09 12 00 CA 01 08 05 00 05 05 05 00 F3");
  for (const auto& [first, then] : {std::pair{varied, plain}, std::pair{plain, varied}}) {
    std::vector<Instruction> used;
    decode_instructions(test::bytes_of(first), used);
    decode_instructions(test::bytes_of(then), used);
    const std::vector<Instruction> fresh = decoded(then);
    ASSERT_EQ(used.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(fields(used[i]), fields(fresh[i])) << i;
    Instruction one = used.front();
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      decode_instruction(test::bytes_of(then), fresh[i].address, one);
      EXPECT_EQ(fields(one), fields(fresh[i])) << i;
    }
  }
}

struct Undecodable {
  std::string_view hex;
  std::size_t instructions;
  std::size_t fault_at;        // index of the undecodable instruction
  std::size_t fault_bytes;
};

TEST(Instructions, BytesThatReadAsNothingAreCoveredWithoutReadingPastTheCode) {
  const Undecodable cases[] = {
      {"FF 00", 2, 0, 1},        // no opcode
      {"F2 FF 00", 2, 0, 2},     // no row on that page
      {"92 FE 00", 2, 0, 2},     // no simple command of that number
      {"E5 01", 1, 0, 2},        // a word cut off
      {"01 01 E7 05 41", 2, 1, 3},  // a string longer than the rest
      {"1D 00 81 00", 1, 0, 4},  // a real constant cut off
      {"36 09 00 0D 1C", 1, 0, 5},  // a key list without its end mark
      {"F3", 1, 0, 1},           // a page prefix at the end
  };
  for (const Undecodable& c : cases) {
    SCOPED_TRACE(c.hex);
    const std::string code = test::unhex(std::string(kPrefix) + std::string(c.hex));
    const std::vector<Instruction> all = decoded(code);
    ASSERT_EQ(all.size(), c.instructions);
    EXPECT_EQ(all[c.fault_at].kind, InstructionKind::undecodable);
    EXPECT_FALSE(all[c.fault_at].fault.empty());
    EXPECT_EQ(all[c.fault_at].bytes.size(), c.fault_bytes);
    EXPECT_EQ(all.back().address + all.back().bytes.size(), code.size());
  }
  EXPECT_TRUE(decoded("").empty());
  EXPECT_TRUE(decoded(test::unhex("00 01 AA")).empty());
}

}  // namespace
}  // namespace quorc::mac
