// The function and system-variable tables against their transcriptions in
// tests/data, row by row, and the properties that lookups rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lang/functions.hpp"
#include "lang/sysvars.hpp"
#include "support/bytes.hpp"
#include "support/table_data.hpp"

namespace quorc::test {
namespace {

// The bytes a row emits: its page prefix when not 0, then the code.
std::string code_bytes(std::uint8_t prefix, std::uint8_t code) {
  // Prefix 0 stands for an unprefixed code, so it adds no byte: prefix F3 with code 4E gives "F3
  // 4E", while prefix 0 with code 44 gives just "44".
  std::string bytes;
  if (prefix != 0) bytes += static_cast<char>(prefix);
  bytes += static_cast<char>(code);
  return hex(bytes);
}

// Builds the argument field as the data file writes it: "-" for no arguments, otherwise the type
// numbers joined by commas, so types 1 and 2 give "1,2". Slots past the count are not read here;
// the row-by-row test checks them itself.
std::string arg_text(const ArgList& args) {
  if (args.count == 0) return "-";
  std::string text;
  for (std::size_t i = 0; i < args.count; ++i) {
    if (i != 0) text += ',';
    text += std::to_string(static_cast<int>(args.types[i]));
  }
  return text;
}

// Whatever is not a function reads as "constant", so a third kind would pass unnoticed here. The
// test of kinds asserts the kind directly for that reason.
std::string kind_text(FunctionKind kind) {
  return kind == FunctionKind::function ? "function" : "constant";
}

// Accepts an upper-case letter followed by upper-case letters, digits or underscores, as in
// "R_BX". The empty check must come before front(), and the casts keep a negative char out of the
// character functions, where it would be undefined.
bool is_upper_name(std::string_view name) {
  return !name.empty() && std::isupper(static_cast<unsigned char>(name.front())) &&
         std::ranges::all_of(name, [](char c) {
           return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                  c == '_';
         });
}

// The row a lookup finds: the first one with exactly this name.
template <typename Table>
const auto* first_row(const Table& table, std::string_view name) {
  // The whole name is compared, so neither a prefix nor a longer name matches. The pointer leads
  // into the table itself, not to a copy, which lets a caller tell two rows of equal content apart
  // by address.
  const auto found = std::ranges::find(table, name, &Table::value_type::name);
  return found == table.end() ? nullptr : &*found;
}

TEST(FunctionTable, MatchesTheDataFileRowByRow) {
  const std::vector<DataRow> data = read_table_data("function_table.txt");
  // Must stop the test on a mismatch, since the loop uses one index for both the file and the
  // table.
  ASSERT_EQ(data.size(), kFunctionTable.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    const FunctionRow& row = kFunctionTable[i];
    const DataRow& want = data[i];
    SCOPED_TRACE("row " + std::to_string(i + 1) + " " + std::string(row.name));
    ASSERT_EQ(want.size(), 5u);
    EXPECT_EQ(row.name, want[0]);
    EXPECT_EQ(kind_text(row.kind), want[1]);
    EXPECT_EQ(std::to_string(static_cast<int>(row.result)), want[2]);
    EXPECT_EQ(arg_text(row.args), want[3]);
    // A constant has its value in the file as a decimal number, not as hex bytes: prefix 0 and
    // code 15 give 0 * 256 + 15, "15".
    if (row.kind == FunctionKind::constant) {
      EXPECT_EQ(std::to_string(row.prefix * 256 + row.code), want[4]);
    } else {
      EXPECT_EQ(code_bytes(row.prefix, row.code), want[4]);
    }
    // Slots beyond the count must keep their default value, so stray types after a wrong count
    // show up here.
    for (std::size_t k = row.args.count; k < kMaxArguments; ++k) EXPECT_EQ(row.args.types[k], ArgType{}) << k;
  }
}

TEST(FunctionTable, KindsAndTheirFieldsAreConsistent) {
  std::map<FunctionKind, int> per_kind;
  for (const FunctionRow& row : kFunctionTable) {
    SCOPED_TRACE(std::string(row.name));
    ++per_kind[row.kind];
    if (row.kind == FunctionKind::constant) {
      // Every constant compiles to the one-byte integer constant.
      EXPECT_EQ(row.result, TypeCode::integer);
      EXPECT_EQ(row.args.count, 0);
      // With no prefix the value is the code alone, which keeps each constant within 0 to 255;
      // ALL, at 255, is at the upper end.
      EXPECT_EQ(row.prefix, 0);
    } else {
      ASSERT_EQ(row.kind, FunctionKind::function);
      EXPECT_TRUE(row.result == TypeCode::string || row.result == TypeCode::integer || row.result == TypeCode::real)
          << static_cast<int>(row.result);
      EXPECT_LE(row.args.count, 6);
      // Only the counted slots must hold a type from 1 to 6; a counted slot left at 0 fails.
      for (std::size_t k = 0; k < row.args.count; ++k) {
        const int type = static_cast<int>(row.args.types[k]);
        EXPECT_TRUE(type >= 1 && type <= 6) << type;
      }
      // 0x00 means no prefix, the others are page bytes. The message converts the prefix to int
      // because a uint8_t would be streamed as a character.
      const std::set<int> prefixes = {0x00, 0xF0, 0xF1, 0xF2, 0xF3, 0xF6};
      EXPECT_TRUE(prefixes.contains(row.prefix)) << int{row.prefix};
    }
  }

  // The transcription has as many rows of each kind, and no kind besides.
  std::map<std::string, int> in_file;
  for (const DataRow& row : read_table_data("function_table.txt")) ++in_file[row.at(1)];
  // Comparing whole maps also catches an unknown kind word in the file: it would add a third key,
  // and the maps would differ.
  const std::map<std::string, int> in_table = {{"function", per_kind[FunctionKind::function]},
                                               {"constant", per_kind[FunctionKind::constant]}};
  EXPECT_EQ(in_file, in_table);
}

TEST(FunctionTable, NamesAreDistinctUpperCaseAndNoSystemVariable) {
  std::set<std::string_view> seen;
  for (const FunctionRow& row : kFunctionTable) {
    EXPECT_TRUE(seen.insert(row.name).second) << row.name << " appears twice";
    EXPECT_TRUE(is_upper_name(row.name)) << row.name;
    EXPECT_GE(row.name.size(), 3u) << row.name;
    EXPECT_LE(row.name.size(), 18u) << row.name;
    // A name in both tables would mean two things, and its meaning would then depend on which
    // table is searched first.
    EXPECT_EQ(first_row(kSysVarTable, row.name), nullptr) << row.name << " is also a system variable";
  }
}

TEST(FunctionTable, RowsThatCompileToKnownBytes) {
  struct Case {
    std::string_view name;
    std::string_view bytes;  // hex; for a constant its value
  };
  const Case cases[] = {
      {"STR", "F3 4E"},      {"GLOBAL_INT", "1B"}, {"GLOBAL_STR", "F3 19"}, {"CUR_CHAR", "F0 0C"},
      {"KEY1", "5F"},        {"REAL_I", "24"},     {"SWITCH_FILE", "F0 81"}, {"TRUE", "1"},
      {"FALSE", "0"},        {"WHITE", "15"},      {"LIGHTMAGENTA", "13"},   {"ALL", "255"},
  };
  for (const auto& [name, bytes] : cases) {
    const FunctionRow* row = first_row(kFunctionTable, name);
    ASSERT_NE(row, nullptr) << name;
    // The row's own kind decides how the expected text is read: "13" for LIGHTMAGENTA is a decimal
    // value, "24" for REAL_I a hex byte.
    if (row->kind == FunctionKind::constant) {
      EXPECT_EQ(std::to_string(row->prefix * 256 + row->code), bytes) << name;
    } else {
      EXPECT_EQ(code_bytes(row->prefix, row->code), bytes) << name;
    }
  }
  // Only whole names are found.
  for (const std::string_view name : {"ST", "STR_", "STR_X", "str"}) EXPECT_EQ(first_row(kFunctionTable, name), nullptr);
}

TEST(SysVarTable, MatchesTheDataFileRowByRow) {
  const std::vector<DataRow> data = read_table_data("sysvar_table.txt");
  ASSERT_EQ(data.size(), kSysVarTable.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    const SysVarRow& row = kSysVarTable[i];
    const DataRow& want = data[i];
    SCOPED_TRACE("row " + std::to_string(i + 1) + " " + std::string(row.name));
    ASSERT_EQ(want.size(), 4u);
    EXPECT_EQ(row.name, want[0]);
    EXPECT_EQ(std::to_string(static_cast<int>(row.type)), want[1]);
    // Reading and writing share the row's one prefix and differ only in the code, so a wrong
    // prefix fails both checks.
    EXPECT_EQ(code_bytes(row.prefix, row.read_code), want[2]);
    EXPECT_EQ(code_bytes(row.prefix, row.write_code), want[3]);
  }
}

TEST(SysVarTable, OnlyTheTwoRegisterRowsRepeatEachRightAfterTheFirst) {
  std::map<std::string_view, std::vector<std::size_t>> positions;
  // Positions count from 1, to agree with the row numbers in the trace messages of the other
  // tests.
  for (std::size_t i = 0; i < kSysVarTable.size(); ++i) positions[kSysVarTable[i].name].push_back(i + 1);
  std::map<std::string_view, std::vector<std::size_t>> repeated;
  for (const auto& [name, at] : positions) {
    if (at.size() > 1) repeated[name] = at;
  }
  const std::map<std::string_view, std::vector<std::size_t>> expected = {{"R_BX", {59, 60}}, {"R_CX", {61, 62}}};
  EXPECT_EQ(repeated, expected);
  for (const auto& [name, at] : expected) {
    // Back from a position counted from 1 to an index: rows 59 and 60 are elements 58 and 59.
    const SysVarRow& first = kSysVarTable[at[0] - 1];
    const SysVarRow& second = kSysVarTable[at[1] - 1];
    // The repeated row must equal the first in type, prefix and both codes, so that it makes no
    // difference to the bytes which of the two is used.
    EXPECT_EQ(second.type, first.type) << name;
    EXPECT_EQ(second.prefix, first.prefix) << name;
    EXPECT_EQ(second.read_code, first.read_code) << name;
    EXPECT_EQ(second.write_code, first.write_code) << name;
    // Compares addresses, because the two rows have the same contents and only their place tells
    // which one was found.
    EXPECT_EQ(first_row(kSysVarTable, name), &first) << name;
  }
}

TEST(SysVarTable, TypesNamesAndPrefixes) {
  std::set<std::string_view> strings;
  std::set<std::string_view> reals;
  int integers = 0;
  for (const SysVarRow& row : kSysVarTable) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_TRUE(is_upper_name(row.name));
    EXPECT_GE(row.name.size(), 4u);
    EXPECT_LE(row.name.size(), 15u);
    const std::set<int> prefixes = {0x00, 0xF0, 0xF1, 0xF2, 0xF6};
    EXPECT_TRUE(prefixes.contains(row.prefix)) << int{row.prefix};
    // Strings and reals are gathered by name and integers only counted; a row of another type
    // fails at once.
    switch (row.type) {
      case TypeCode::string: strings.insert(row.name); break;
      case TypeCode::integer: ++integers; break;
      case TypeCode::real: reals.insert(row.name); break;
      default: ADD_FAILURE() << "TypeCode " << static_cast<int>(row.type);
    }
  }
  // Counts rows, not names: R_BX and R_CX each count twice, so the 62 rows have 60 distinct names.
  EXPECT_EQ(integers, 62);
  EXPECT_EQ(strings, (std::set<std::string_view>{"FILE_NAME", "FORMAT_LINE", "PAGE_STR", "DEFAULT_FORMAT",
                                                 "WORD_DELIMITS", "RETURN_STR", "SHADOW_CHAR", "DIR_SORT_STR",
                                                 "HARD_CR"}));
  EXPECT_EQ(reals, (std::set<std::string_view>{"CALC_VALUE"}));
}

// R_SI, R_DI and MAX_UNDO break the pattern of their neighbours; the editor
// reads exactly these bytes.
TEST(SysVarTable, RowsThatCompileToKnownBytes) {
  struct Case {
    std::string_view name;
    std::string_view read;
    std::string_view write;
  };
  const Case cases[] = {
      {"R_SI", "F2 50", "F2 4B"},         {"R_DI", "F2 50", "F2 51"},       {"MAX_UNDO", "F2 33", "F2 32"},
      {"INSERT_MODE", "44", "78"},        {"TEXT_COLOR", "F6 61", "F6 D9"}, {"CALC_VALUE", "D0", "D1"},
      {"RIGHT_MARGIN", "F0 56", "F0 57"}, {"FILE_NAME", "F0 0D", "F0 3D"},  {"ERROR_LEVEL", "40", "77"},
  };
  // Both directions are checked because one need not follow from the other: R_SI and R_DI read
  // with the same bytes, F2 50, but are written with F2 4B and F2 51.
  for (const auto& [name, read, write] : cases) {
    const SysVarRow* row = first_row(kSysVarTable, name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(code_bytes(row->prefix, row->read_code), read) << name;
    EXPECT_EQ(code_bytes(row->prefix, row->write_code), write) << name;
  }
  // Near misses of real names: "INSERT" and "R_S" are cut short, "R_SIX" has one letter too many,
  // and none may find a row.
  for (const std::string_view name : {"INSERT", "R_S", "R_SIX"}) EXPECT_EQ(first_row(kSysVarTable, name), nullptr);
}

}  // namespace
}  // namespace quorc::test
