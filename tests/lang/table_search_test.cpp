// How names are found in the language tables.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/keys.hpp"
#include "lang/operators.hpp"
#include "lang/sysvars.hpp"
#include "lang/table_search.hpp"
#include "support/near_names.hpp"

namespace quorc {
namespace {

using test::add_name_and_near_misses;
using test::names_and_near_misses;

constexpr std::array<FunctionRow, 3> kToyTable = {{
    {"X", FunctionKind::function, TypeCode::integer, 0, 1, {}},
    {"AB", FunctionKind::function, TypeCode::integer, 0, 2, {}},
    {"AB", FunctionKind::function, TypeCode::integer, 0, 3, {}},
}};

TEST(TableSearch, NamesMatchExactlyAndTheFirstRowWins) {
  const std::span<const FunctionRow> toy(kToyTable);
  EXPECT_EQ(find_named_row(toy, "X"), nullptr);  // one character: never looked up
  EXPECT_EQ(find_named_row(toy, "AB")->code, 2);
  EXPECT_EQ(find_named_row(toy, "A"), nullptr);
  EXPECT_EQ(find_named_row(toy, "ABC"), nullptr);
  EXPECT_EQ(find_named_row(toy, "ab"), nullptr);
  EXPECT_EQ(find_named_row(toy, ""), nullptr);
}

TEST(TableSearch, PrefixesAndSuffixesOfLongerNamesAreNotFound) {
  const std::span<const FunctionRow> functions(kFunctionTable);
  EXPECT_EQ(find_named_row(functions, "STR")->code, 0x4E);
  EXPECT_EQ(find_named_row(functions, "STR_DEL")->code, 0x5A);
  EXPECT_EQ(find_named_row(functions, "ST"), nullptr);
  EXPECT_EQ(find_named_row(functions, "STR_D"), nullptr);
  EXPECT_EQ(find_named_row(functions, "TR"), nullptr);
}

TEST(TableSearch, ARepeatedRowIsNeverReached) {
  const std::span<const SysVarRow> sysvars(kSysVarTable);
  const SysVarRow* first = find_named_row(sysvars, "R_BX");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, &*std::find_if(kSysVarTable.begin(), kSysVarTable.end(),
                                  [](const SysVarRow& row) { return row.name == "R_BX"; }));
}

TEST(TableSearch, OperatorsAreChosenByTheLeftOperandsType) {
  EXPECT_EQ(find_operator("+", TypeCode::integer)->opcode, 0x14);
  EXPECT_EQ(find_operator("+", TypeCode::string)->opcode, 0x18);
  EXPECT_EQ(find_operator("+", TypeCode::real)->opcode, 0x1F);
  EXPECT_EQ(find_operator("-", TypeCode::string), nullptr);
  EXPECT_EQ(find_operator("AND", TypeCode::real), nullptr);
  EXPECT_EQ(find_operator("=", TypeCode::character), nullptr);
  EXPECT_EQ(find_operator("an", TypeCode::integer), nullptr);
}

// Names that the words of a name hold alike in part: of one to three
// characters with the same first and last byte, of 4 to 16 with the same
// first and last four or eight bytes, and longer ones that differ only
// between their first and their last eight bytes.
constexpr std::array<FunctionRow, 14> kNearNames = {{
    {"AA", FunctionKind::function, TypeCode::integer, 0, 1, {}},
    {"ABA", FunctionKind::function, TypeCode::integer, 0, 2, {}},
    {"AAA", FunctionKind::function, TypeCode::integer, 0, 3, {}},
    {"ABCDABCD", FunctionKind::function, TypeCode::integer, 0, 4, {}},
    {"ABCDXABCD", FunctionKind::function, TypeCode::integer, 0, 5, {}},
    {"ABCDYABCD", FunctionKind::function, TypeCode::integer, 0, 6, {}},
    {"ABCDEFGH12345678", FunctionKind::function, TypeCode::integer, 0, 7, {}},
    {"ABCDEFGH_12345678", FunctionKind::function, TypeCode::integer, 0, 8, {}},
    {"ABCDEFGH-12345678", FunctionKind::function, TypeCode::integer, 0, 9, {}},
    {"ABCDEFGH__12345678", FunctionKind::function, TypeCode::integer, 0, 10, {}},
    {"ABCDEFGH_X_12345678", FunctionKind::function, TypeCode::integer, 0, 11, {}},
    {"ABCDEFGH_Y_12345678", FunctionKind::function, TypeCode::integer, 0, 12, {}},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ_1234567", FunctionKind::function, TypeCode::integer, 0, 13, {}},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ-1234567", FunctionKind::function, TypeCode::integer, 0, 14, {}},
}};

// The index finds what the search in table order finds, for every name.
template <typename Row, std::size_t N>
void expect_index_agrees(const std::array<Row, N>& table, const NameIndex<N>& index) {
  for (const std::string& name : names_and_near_misses(table)) {
    EXPECT_EQ(find_indexed(table, index, name), find_first_named(std::span<const Row>(table), name)) << name;
    EXPECT_EQ(find_indexed_row(table, index, name), find_named_row(std::span<const Row>(table), name)) << name;
  }
}

// The operator's index finds what a pass over the table in order finds.
TEST(TableSearch, TheOperatorIndexFindsTheFirstRowOfEachNameAndType) {
  for (const std::string& name : names_and_near_misses(kOperatorTable)) {
    for (const TypeCode type : {TypeCode::string, TypeCode::integer, TypeCode::real, TypeCode::character}) {
      const OperatorRow* first = find_first(std::span<const OperatorRow>(kOperatorTable), [&](const OperatorRow& row) {
        return row.name == name && row.operand == type;
      });
      EXPECT_EQ(find_operator(name, type), first) << name;
    }
  }
}

TEST(TableSearch, TheIndexFindsTheFirstRowInTableOrderForEveryName) {
  expect_index_agrees(kCommandTable, kCommandIndex);
  expect_index_agrees(kFunctionTable, kFunctionIndex);
  expect_index_agrees(kSysVarTable, kSysVarIndex);
  expect_index_agrees(kKeyTable, kKeyIndex);
  expect_index_agrees(kToyTable, build_name_index(kToyTable));
  expect_index_agrees(kNearNames, build_name_index(kNearNames));
}

// Two names have the same key exactly when they are the same name.
TEST(TableSearch, KeysAreEqualExactlyForEqualNames) {
  const std::vector<std::string> names = names_and_near_misses(kNearNames);
  for (const std::string& a : names) {
    const NameKey key = name_key(a);
    for (const std::string& b : names) {
      EXPECT_EQ(same_key(key, b, name_words(b)), a == b) << a << " / " << b;
    }
  }
}

// The same words however the name is reached: at compile time and at run
// time, from any address.
TEST(TableSearch, AKeyIsTheSameAtCompileTimeAndAtRunTime) {
  constexpr NameKey at_compile_time = name_key("ABCDEFGH_X_12345678");
  const std::string text = "..ABCDEFGH_X_12345678..";
  const NameKey at_run_time = name_key(std::string_view(text).substr(2, 19));
  EXPECT_EQ(at_compile_time.words, at_run_time.words);
  EXPECT_EQ(at_compile_time.hash, at_run_time.hash);
}

// One index over several tables finds in each what that table's own search
// finds: the first row of the name, none for a name too short for it.
template <std::size_t Role, typename Index, typename Row, std::size_t N>
void expect_word_role_agrees(const Index& index, const std::array<Row, N>& table, std::size_t shortest,
                             const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const auto& entry = find_word(index, name_key(name));
    const Row* first = name.size() < shortest ? nullptr : find_first_named(std::span<const Row>(table), name);
    EXPECT_EQ(row_or_none(table, entry.rows[Role]), first) << name;
  }
}

TEST(TableSearch, AWordIndexAnswersForEachOfItsTablesAsThatTableWould) {
  static constexpr auto kIndex = build_word_index(word_table(kToyTable, 0), word_table(kNearNames, kShortestRowName),
                                                  word_table(kFunctionTable, kShortestRowName),
                                                  word_table(kSysVarTable, kShortestRowName));
  std::vector<std::string> names = names_and_near_misses(kToyTable);
  for (const FunctionRow& row : kNearNames) add_name_and_near_misses(names, row.name);
  for (const FunctionRow& row : kFunctionTable) add_name_and_near_misses(names, row.name);
  for (const SysVarRow& row : kSysVarTable) add_name_and_near_misses(names, row.name);
  expect_word_role_agrees<0>(kIndex, kToyTable, 0, names);
  expect_word_role_agrees<1>(kIndex, kNearNames, kShortestRowName, names);
  expect_word_role_agrees<2>(kIndex, kFunctionTable, kShortestRowName, names);
  expect_word_role_agrees<3>(kIndex, kSysVarTable, kShortestRowName, names);
  // "X" is in the first table, which takes names of any length, and in no other.
  const std::string x = "X";
  EXPECT_EQ(find_word(kIndex, name_key(x)).rows, (std::array<std::uint16_t, 4>{0, kNoRow, kNoRow, kNoRow}));
}

}  // namespace
}  // namespace quorc
