/*
 * Checks the command table against a data file and against rules that must hold across all its
 * rows. Two rules are constexpr functions checked while compiling; the rest run as tests. The
 * parse helpers turn the text columns of the file into lists of numbers, and arguments_of and
 * bytes_after_arguments turn a table row into the same form, so that both sides compare directly.
 * bytes_after_arguments also serves the uniqueness test. The tests only read the table and share
 * no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lang/commands.hpp"
#include "lang/opcodes.hpp"
#include "support/table_data.hpp"

using quorc::ArgList;
using quorc::CommandKind;
using quorc::CommandRow;
using quorc::kCommandTable;
using quorc::test::DataRow;
using quorc::test::read_table_data;

namespace {

using Bytes = std::vector<unsigned>;

// Taken from the opcode table, so the expected bytes of simple commands follow it; the last column
// of the data file still pins the value.
constexpr std::uint8_t kEditorCommandOpcode = quorc::opcode_row(quorc::Op::editor_command).code;

// A command's page prefix is none or one of the fixed opcodes' page prefixes.
constexpr bool commands_use_known_pages() {
  return std::all_of(kCommandTable.begin(), kCommandTable.end(), [](const CommandRow& row) {
    if (row.prefix == 0) return true;
    // Page prefixes are themselves opcodes on page 0, hence the lookup with 0. The null test must
    // come first, since an unknown prefix has no row to inspect.
    const quorc::OpcodeRow* page = quorc::find_opcode(0, row.prefix);
    return page != nullptr && page->operands == quorc::Operands::page_prefix;
  });
}

// A simple command is emitted as the editor opcode and one code byte, which leaves no room for a
// page prefix; bytes_after_arguments would silently ignore one.
constexpr bool simple_commands_take_nothing() {
  return std::all_of(kCommandTable.begin(), kCommandTable.end(), [](const CommandRow& row) {
    return row.kind != CommandKind::simple || (row.args.count == 0 && row.prefix == 0);
  });
}

// A row that breaks either rule stops the build, before any test runs.
static_assert(commands_use_known_pages());
static_assert(simple_commands_take_nothing());

// Trailing characters or a wrong length are recorded as failures and the value is still returned;
// text without any digits makes stoul throw.
unsigned parse_hex(const std::string& text) {
  std::size_t used = 0;
  const unsigned long value = std::stoul(text, &used, 16);
  EXPECT_EQ(used, text.size()) << "not a hex byte: " << text;
  EXPECT_EQ(text.size(), 2u) << "not two hex digits: " << text;
  return static_cast<unsigned>(value);
}

// Splits on single spaces, so "F2 04" gives {0xF2, 0x04}. Empty text is not an empty list: it
// reaches parse_hex, where stoul throws.
Bytes parse_hex_bytes(const std::string& text) {
  Bytes bytes;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    // For the last byte space is npos, and substr cuts the oversized count down to the end of the
    // text.
    bytes.push_back(parse_hex(text.substr(start, space - start)));
    if (space == std::string::npos) return bytes;
    start = space + 1;
  }
}

// The numbers are decimal and separated by commas: "1,3" gives {1, 3}. A lone "-" stands for no
// arguments.
Bytes parse_arguments(const std::string& text) {
  Bytes types;
  if (text == "-") return types;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    types.push_back(static_cast<unsigned>(std::stoul(text.substr(start, comma - start))));
    if (comma == std::string::npos) return types;
    start = comma + 1;
  }
}

// Reads only the first count entries; the slots after them are not part of the list.
Bytes arguments_of(const ArgList& args) {
  Bytes types;
  for (std::size_t i = 0; i < args.count; ++i) types.push_back(static_cast<unsigned>(args.types[i]));
  return types;
}

// What the command emits after the code of its arguments.
Bytes bytes_after_arguments(const CommandRow& row) {
  // The kind is tested before the prefix because a simple command has prefix 0 and would otherwise
  // lose its leading opcode.
  if (row.kind == CommandKind::simple) return {kEditorCommandOpcode, row.code};
  if (row.prefix != 0) return {row.prefix, row.code};
  return {row.code};
}

std::string trace(std::size_t index, std::string_view name) {
  return "row " + std::to_string(index + 1) + " " + std::string(name);
}

// Rows are paired by position, so moving a command in the table means moving its line in the data
// file.
TEST(CommandTable, MatchesTheDataFileRowByRow) {
  const std::vector<DataRow> data = read_table_data("command_table.txt");
  ASSERT_EQ(data.size(), kCommandTable.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    const DataRow& expected = data[i];
    const CommandRow& row = kCommandTable[i];
    SCOPED_TRACE(trace(i, row.name));
    // Fatal, because the checks below index all six columns.
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(row.name, expected[0]);
    // The file stores the kind as a number, so renumbering CommandKind fails here.
    EXPECT_EQ(static_cast<unsigned>(row.kind), std::stoul(expected[1]));
    EXPECT_EQ(arguments_of(row.args), parse_arguments(expected[2]));
    EXPECT_EQ(unsigned{row.code}, parse_hex(expected[3]));
    EXPECT_EQ(unsigned{row.prefix}, parse_hex(expected[4]));
    EXPECT_EQ(bytes_after_arguments(row), parse_hex_bytes(expected[5]));
  }
}

TEST(CommandTable, NamesAreDistinctUpperCaseWords) {
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < kCommandTable.size(); ++i) {
    const std::string_view name = kCommandTable[i].name;
    SCOPED_TRACE(trace(i, name));
    // A name shorter than two characters could never be looked up.
    EXPECT_GE(name.size(), 2u);
    EXPECT_LE(name.size(), 17u);
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }));
    EXPECT_TRUE(seen.insert(name).second) << "repeated name";
  }
}

TEST(CommandTable, ArgumentsAreValuesOrVariablesOfStringOrInteger) {
  for (std::size_t i = 0; i < kCommandTable.size(); ++i) {
    const CommandRow& row = kCommandTable[i];
    SCOPED_TRACE(trace(i, row.name));
    // Must hold before arguments_of runs, which trusts count as its bound.
    ASSERT_LE(row.args.count, quorc::kMaxArguments);
    for (const unsigned type : arguments_of(row.args)) {
      EXPECT_GE(type, 1u);
      EXPECT_LE(type, 4u);
    }
  }
}

// The interpreter tells commands apart only by the bytes they end with.
TEST(CommandTable, EveryCommandEndsInItsOwnBytes) {
  std::set<Bytes> seen;
  for (std::size_t i = 0; i < kCommandTable.size(); ++i) {
    SCOPED_TRACE(trace(i, kCommandTable[i].name));
    // insert reports false when an earlier row already had the same sequence. The prefix is part
    // of it, so one code may appear on two pages.
    EXPECT_TRUE(seen.insert(bytes_after_arguments(kCommandTable[i])).second);
  }
}

// The key-binding statements emit F2 05, F2 06 and F2 07 themselves, so the
// commands must stay off those codes.
TEST(CommandTable, PageF2HoldsExactlyTheCommandCodes) {
  std::set<unsigned> codes;
  for (const CommandRow& row : kCommandTable) {
    if (row.kind == CommandKind::own_opcode && row.prefix == 0xF2) codes.insert(row.code);
  }
  // A full list, not a minimum: adding a command on page F2 means adding its code here.
  const std::set<unsigned> expected{0x00, 0x01, 0x04, 0x08, 0x22, 0x2B, 0x2C, 0x31, 0x39, 0x55};
  EXPECT_EQ(codes, expected);
}

}  // namespace
