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

namespace quorc {
namespace {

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

// Every name of the table and names one step from it: cut short, one
// character longer, in lower case, with the last character changed.
template <typename Row, std::size_t N>
std::vector<std::string> names_and_near_misses(const std::array<Row, N>& table) {
  std::vector<std::string> names = {"", "A", "ZZZZZZZZ", "~"};
  for (const Row& row : table) {
    const std::string name(row.name);
    names.push_back(name);
    names.push_back(name + "X");
    names.push_back(name + "_");
    if (!name.empty()) {
      names.push_back(name.substr(0, name.size() - 1));
      names.push_back(name.substr(1));
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      names.push_back(lower);
      std::string changed = name;
      changed.back() = static_cast<char>(changed.back() + 1);
      names.push_back(changed);
    }
  }
  return names;
}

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
}

}  // namespace
}  // namespace quorc
