// How names are found in the language tables.
#include <gtest/gtest.h>

#include <span>

#include "lang/commands.hpp"
#include "lang/functions.hpp"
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

}  // namespace
}  // namespace quorc
