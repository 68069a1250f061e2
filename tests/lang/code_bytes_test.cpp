// Reading code back: the fixed opcodes, and every table row found again by
// the bytes it compiles to.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/keys.hpp"
#include "lang/opcodes.hpp"
#include "lang/operators.hpp"
#include "lang/sysvars.hpp"

namespace quorc {
namespace {

using Bytes = std::pair<std::uint8_t, std::uint8_t>;  // page prefix (0: none), code

TEST(Opcodes, EachHasItsOwnBytesAndName) {
  std::set<Bytes> bytes;
  std::set<std::string_view> names;
  for (const OpcodeRow& row : kOpcodeTable) {
    EXPECT_TRUE(bytes.insert({row.page, row.code}).second) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(find_opcode(row.page, row.code), &row) << row.name;
    EXPECT_EQ(&opcode_row(row.op), &row) << row.name;
  }
  EXPECT_EQ(find_opcode(0x00, 0x07), nullptr);  // RET, a command's own opcode
  EXPECT_EQ(find_opcode(0xF2, 0x52)->op, Op::segment);
}

// The bytes the table rows compile to after their arguments, page by page.
std::set<Bytes> table_bytes() {
  std::set<Bytes> all;
  for (const CommandRow& row : kCommandTable) {
    if (row.kind == CommandKind::own_opcode) all.insert({row.prefix, row.code});
  }
  for (const FunctionRow& row : kFunctionTable) {
    if (row.kind == FunctionKind::function) all.insert({row.prefix, row.code});
  }
  for (const SysVarRow& row : kSysVarTable) {
    all.insert({row.prefix, row.read_code});
    all.insert({row.prefix, row.write_code});
  }
  for (const OperatorRow& row : kOperatorTable) all.insert({0x00, row.opcode});
  return all;
}

// A reader can tell the fixed opcodes from the tables' codes, and every page
// a row uses is one of the page prefixes.
TEST(Opcodes, TheFixedOpcodesAndTheTablesShareNoBytesAndThePagesAreTheirs) {
  std::set<std::uint8_t> pages;
  for (const OpcodeRow& row : kOpcodeTable) {
    if (row.operands == Operands::page_prefix) pages.insert(row.code);
  }
  EXPECT_EQ(pages, (std::set<std::uint8_t>{0xF0, 0xF1, 0xF2, 0xF3, 0xF6}));
  const std::set<Bytes> tables = table_bytes();
  for (const OpcodeRow& row : kOpcodeTable) {
    EXPECT_FALSE(tables.contains({row.page, row.code})) << row.name;
    if (row.page != 0) {
      EXPECT_TRUE(pages.contains(row.page)) << row.name;
    }
  }
  for (const auto& [page, code] : tables) {
    if (page != 0) {
      EXPECT_TRUE(pages.contains(page)) << int{page} << " " << int{code};
    }
    EXPECT_FALSE(pages.contains(code) && page == 0) << int{code};
  }
}

// A row found by its bytes is the first row with those bytes: the row itself,
// or an earlier one with the same bytes.
template <typename Row>
void expect_first_with_bytes(const Row* found, const Row& row, std::string_view what) {
  ASSERT_NE(found, nullptr) << what << " " << row.name;
  EXPECT_LE(found, &row) << what << " " << row.name;
}

TEST(LookupByBytes, EveryRowIsFoundAgain) {
  for (const CommandRow& row : kCommandTable) {
    const CommandRow* found = row.kind == CommandKind::simple ? find_simple_command(row.code)
                                                              : find_command_by_code(row.prefix, row.code);
    EXPECT_EQ(found, &row) << row.name;
  }
  for (const FunctionRow& row : kFunctionTable) {
    if (row.kind == FunctionKind::function) {
      EXPECT_EQ(find_function_by_code(row.prefix, row.code), &row) << row.name;
    }
  }
  for (const SysVarRow& row : kSysVarTable) {
    const SysVarRow* read = find_sysvar_read(row.prefix, row.read_code);
    expect_first_with_bytes(read, row, "read");
    if (read != nullptr) {
      EXPECT_EQ(read->read_code, row.read_code);
    }
    const SysVarRow* write = find_sysvar_write(row.prefix, row.write_code);
    expect_first_with_bytes(write, row, "write");
    if (write != nullptr) {
      EXPECT_EQ(write->write_code, row.write_code);
    }
  }
  for (const OperatorRow& row : kOperatorTable) EXPECT_EQ(find_operator_by_opcode(row.opcode), &row) << row.name;
  // R_DI reads with R_SI's code and so reads back as R_SI; the second R_BX as the first.
  EXPECT_EQ(find_sysvar_read(0xF2, 0x50)->name, "R_SI");
  EXPECT_EQ(find_sysvar_write(0xF2, 0x51)->name, "R_DI");
  EXPECT_EQ(find_sysvar_read(0xF2, 0x42), find_sysvar("R_BX"));
}

TEST(LookupByBytes, EveryKeyCodeNamesTheFirstKeyThatHasIt) {
  constexpr std::array kCombinations = {Combination::plain, Combination::shift, Combination::ctrl, Combination::alt};
  for (const KeyRow& row : kKeyTable) {
    for (const Combination combination : kCombinations) {
      const KeyCode code = key_code(row, combination);
      if (code == KeyCode{}) continue;
      const std::optional<NamedKey> named = find_key_by_code(code);
      ASSERT_TRUE(named.has_value()) << row.name;
      EXPECT_EQ(key_code(*named->row, named->combination), code) << row.name;
      EXPECT_LE(named->row, &row) << row.name;
    }
  }
  EXPECT_EQ(find_key_by_code(KeyCode{}), std::nullopt);
  EXPECT_EQ(find_key_by_code(KeyCode{0x00, 0x68})->row->name, "F1");
  EXPECT_EQ(find_key_by_code(KeyCode{0x00, 0x68})->combination, Combination::alt);
  EXPECT_EQ(find_key_by_code(KeyCode{0x0D, 0x1C})->row->name, "ENTER");
}

TEST(KeyNames, OnlyTheFirstPrefixIsTakenOff) {
  EXPECT_EQ(split_key_prefix("SHFTF1").row_name, "F1");
  EXPECT_EQ(split_key_prefix("SHFTF1").combination, Combination::shift);
  EXPECT_EQ(split_key_prefix("CTRLALTX").row_name, "ALTX");
  EXPECT_EQ(split_key_prefix("ALT").row_name, "");
  EXPECT_EQ(split_key_prefix("F1").combination, Combination::plain);
  EXPECT_EQ(find_key_row(""), nullptr);
}

TEST(ArgTypes, ValuesAndVariables) {
  EXPECT_EQ(referenced_type(ArgType::string_var), TypeCode::string);
  EXPECT_EQ(referenced_type(ArgType::character_var), TypeCode::character);
  EXPECT_EQ(referenced_type(ArgType::integer), std::nullopt);
  EXPECT_EQ(value_type(ArgType::real), TypeCode::real);
  EXPECT_EQ(value_type(ArgType::character), TypeCode::character);
}

}  // namespace
}  // namespace quorc
