// Operands and expressions, compiled as the right-hand side of assignments.
#include <gtest/gtest.h>

#include <string>

#include "parse/expression.hpp"
#include "support/e2e.hpp"
#include "support/macro_body.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

// Compiles small assignments and checks the exact code bytes of their right-hand sides, or the
// position and text of the error. A ValueCase gives an expression, the type of its value and its
// code; expect_values picks a target variable of that type, compiles the assignment and expects
// the value's code followed directly by the store. The error tests hand whole statements to
// expect_body_errors instead. Two tests stand apart: one runs the compiler with -D positions, the
// other calls hex_to_long directly.
struct ValueCase {
  std::string_view expression;
  int type;  // TypeCode of the value
  std::string_view code;
};

// The store that `X := expression;` adds for a value of that type.
std::string_view store_for(int type) {
  switch (type) {
    case 1: return "04 01";
    case 5: return "1E 01";
    // Integers land here, and so do comparisons of strings and reals, whose result is an integer.
    default: return "02 01";
  }
}

std::string_view target_for(int type) {
  switch (type) {
    case 1: return "S";
    case 5: return "R";
    default: return "I";
  }
}

void expect_values(std::initializer_list<ValueCase> cases) {
  for (const ValueCase& c : cases) {
    // The row {"300", 2, "E5 2C 01"} becomes "I := 300;" and must compile to E5 2C 01 02 01.
    const std::string statement = std::string(target_for(c.type)) + " := " + std::string(c.expression) + ";";
    const BodyResult result = compile_body(statement);
    EXPECT_EQ(result.out, lines({"Output-file = T.MAC"})) << statement;
    EXPECT_EQ(result.code_hex, std::string(c.code) + " " + std::string(store_for(c.type))) << statement;
  }
}

TEST(Operands, EveryForm) {
  // An integer literal takes the shortest form that holds it, low byte first: 7 is E4 07, 300 is
  // E5 2C 01 and 70000 is E6 70 11 01 00. The short forms are unsigned, so -5 needs the four bytes
  // of E6. A minus before a plain variable is compiled as zero minus the variable. SEG and OFS
  // push the variable's number and its type code before the call.
  expect_values({
      {"S", 1, "03 01"},
      {"C", 1, "30 01"},
      {"I", 2, "01 01"},
      {"-I", 2, "E4 00 01 01 15"},
      {"R", 5, "1D 01"},
      {"-R", 5, "1D 00 00 00 00 00 00 00 1D 01 20"},
      {"7", 2, "E4 07"},
      {"300", 2, "E5 2C 01"},
      {"70000", 2, "E6 70 11 01 00"},
      {"-5", 2, "E6 FB FF FF FF"},
      {"1.5", 5, "1D 00 81 00 00 00 00 40"},
      {"-1.5", 5, "1D 00 81 00 00 00 00 C0"},
      {"$FF", 2, "E4 FF"},
      {"$1234", 2, "E5 34 12"},
      {"'abc'", 1, "E7 03 61 62 63"},
      {"'a||b'", 1, "E7 03 61 7C 62"},
      {"'|13|10'", 1, "E7 02 0D 0A"},
      {"SEG(S)", 2, "E4 01 E4 01 F2 52"},
      {"OFS(R)", 2, "E4 01 E4 05 F2 53"},
      {"SEG(I)", 2, "E4 01 E4 02 F2 52"},
      {"OFS(C)", 2, "E4 01 E4 07 F2 53"},
      {"(I)", 2, "01 01"},
  });
}

TEST(Operands, LiteralBoundaries) {
  // These rows sit on the edges between forms: 255 is the last E4 and 256 the first E5, $FFFF the
  // last E5 and $10000 the first E6. In strings, digits after a bar give a character code of which
  // the low byte counts, so |321 is 65, or 41 in hex; the overlong |99999999999 gives 0, a bar
  // without digits gives 0 and keeps the next character, and a bar at the end disappears.
  expect_values({
      {"0", 2, "E4 00"},
      {"255", 2, "E4 FF"},
      {"256", 2, "E5 00 01"},
      {"2147483647", 2, "E6 FF FF FF 7F"},
      {"-0", 2, "E4 00"},
      {"--5", 2, "E6 FB FF FF FF"},
      {"1.", 5, "1D 00 81 00 00 00 00 00"},
      {"1.5E3", 5, "1D 00 8B 00 00 00 80 3B"},
      {"10.0", 5, "1D 00 84 00 00 00 00 20"},
      {"100.25", 5, "1D 00 87 00 00 00 80 48"},
      {"-0.0", 5, "1D 00 00 00 00 00 00 00"},
      {"$", 2, "E4 00"},
      {"$FFFF", 2, "E5 FF FF"},
      {"$10000", 2, "E6 00 00 01 00"},
      {"$FFFFFFFF", 2, "E6 FF FF FF FF"},
      {"''", 1, "E7 00"},
      {"'|65B'", 1, "E7 02 41 42"},
      {"'x|'", 1, "E7 01 78"},
      {"'|Z'", 1, "E7 02 00 5A"},
      {"'|321'", 1, "E7 01 41"},
      {"'|99999999999'", 1, "E7 01 00"},
      {"''''", 1, "E7 01 27"},
  });
}

TEST(Operands, MinusBeforeOtherFormsMultipliesByMinusOne) {
  // The factor follows the type of the operand: integers get E6 FF FF FF FF and 16, reals get the
  // literal -1.0 and 21. The last row shows that a minus belongs to the first operand alone, since
  // 1 is added after the subtraction.
  expect_values({
      {"-$10", 2, "E4 10 E6 FF FF FF FF 16"},
      {"-(I + 1)", 2, "01 01 E4 01 14 E6 FF FF FF FF 16"},
      {"-SEG(S)", 2, "E4 01 E4 01 F2 52 E6 FF FF FF FF 16"},
      {"-(R)", 5, "1D 01 1D 00 81 00 00 00 00 80 21"},
      {"-I + 1", 2, "E4 00 01 01 15 E4 01 14"},
  });
}

TEST(Expressions, OperatorsApplyLeftToRight) {
  // There is no precedence, so 1 + 2 * 3 adds first and gives 9, and I = 0 OR I > 9 is compiled as
  // ((I = 0) OR I) > 9. Parentheses are needed for the usual meaning, as the rows beside them
  // show.
  expect_values({
      {"1 + 2 * 3", 2, "E4 01 E4 02 14 E4 03 16"},
      {"1 + (2 * 3)", 2, "E4 01 E4 02 E4 03 16 14"},
      {"I = 0 OR I > 9", 2, "01 01 E4 00 0F 01 01 11 E4 09 0A"},
      {"(I = 0) OR (I > 9)", 2, "01 01 E4 00 0F 01 01 E4 09 0A 11"},
      {"S + 'x'", 1, "03 01 E7 01 78 18"},
      {"S = 'x'", 2, "03 01 E7 01 78 12"},
      {"R * 2.0", 5, "1D 01 1D 00 82 00 00 00 00 00 21"},
      {"R > 1.5", 2, "1D 01 1D 00 81 00 00 00 00 40 25"},
      {"I MOD 7", 2, "01 01 E4 07 2F"},
      {"I+1", 2, "01 01 E4 01 14"},
      {"1 = 1 = 1", 2, "E4 01 E4 01 0F E4 01 0F"},
      {"S < 'm' AND I", 2, "03 01 E7 01 6D 7B 01 01 10"},
      {"C + S", 1, "30 01 03 01 18"},
  });
}

// Every row of the operator table, by the type of its left operand.
TEST(Expressions, EveryOperator) {
  // The code is left operand, right operand, operator. The same sign has a different opcode for
  // each type: = is 0F for integers, 12 for strings and 2A for reals.
  expect_values({
      {"I = I", 2, "01 01 01 01 0F"},   {"S = S", 2, "03 01 03 01 12"},
      {"I <> I", 2, "01 01 01 01 0E"},  {"S <> S", 2, "03 01 03 01 13"},
      {"I + I", 2, "01 01 01 01 14"},   {"S + S", 1, "03 01 03 01 18"},
      {"I - I", 2, "01 01 01 01 15"},   {"I > I", 2, "01 01 01 01 0A"},
      {"I < I", 2, "01 01 01 01 0B"},   {"I <= I", 2, "01 01 01 01 0D"},
      {"I >= I", 2, "01 01 01 01 0C"},  {"I * I", 2, "01 01 01 01 16"},
      {"I / I", 2, "01 01 01 01 17"},   {"I AND I", 2, "01 01 01 01 10"},
      {"I OR I", 2, "01 01 01 01 11"},  {"R + R", 5, "1D 01 1D 01 1F"},
      {"R = R", 2, "1D 01 1D 01 2A"},   {"R - R", 5, "1D 01 1D 01 20"},
      {"R * R", 5, "1D 01 1D 01 21"},   {"R / R", 5, "1D 01 1D 01 22"},
      {"R > R", 2, "1D 01 1D 01 25"},   {"S > S", 2, "03 01 03 01 7A"},
      {"R < R", 2, "1D 01 1D 01 26"},   {"S < S", 2, "03 01 03 01 7B"},
      {"R <= R", 2, "1D 01 1D 01 28"},  {"S <= S", 2, "03 01 03 01 7D"},
      {"R >= R", 2, "1D 01 1D 01 27"},  {"S >= S", 2, "03 01 03 01 7C"},
      {"R <> R", 2, "1D 01 1D 01 29"},  {"I SHL I", 2, "01 01 01 01 2D"},
      {"I SHR I", 2, "01 01 01 01 2E"}, {"I MOD I", 2, "01 01 01 01 2F"},
      {"I XOR I", 2, "01 01 01 01 7E"},
  });
}

TEST(Operands, Errors) {
  expect_body_errors({
      {"I := 2147483648;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '2147483648'"},
      {"I := 12AB;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '12AB'"},
      {"I := 1E5;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '1E5'"},
      {"R := 1.2.3;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '1.2.3'"},
      {"R := 1.5e-3;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '1.5E'"},
      {"R := 1.0E64;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '1.0E64'"},
      {"R := 1.8E38;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '1.8E38'"},
      {"I := $G;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '$G'"},
      {"I := $12G;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '$12G'"},
      {"I := $123456789;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '$123456789'"},
      {"I := - -5;", "T.SRC(3, 8): ERROR 1: Syntax Error:  '-'"},
      {"I := +5;", "T.SRC(3, 6): ERROR 1: Syntax Error:  '+'"},
      {"I := ;", "T.SRC(3, 6): ERROR 1: Syntax Error:  ';'"},
      {"I := THEN;", "T.SRC(3, 6): ERROR 1: Syntax Error:  'THEN'"},
      {"I := SEG I;", "T.SRC(3, 10): ERROR 7: '(' Expected"},
      {"I := SEG(5);", "T.SRC(3, 10): ERROR 13: Variable expected"},
      {"I := SEG(I;", "T.SRC(3, 11): ERROR 9: ')' Expected"},
      {"S := -S;", "T.SRC(3, 7): ERROR 15: Type Mismatch or Syntax Error"},
      {"S := -'a';", "T.SRC(3, 7): ERROR 15: Type Mismatch or Syntax Error"},
      {"I := I<1;", "T.SRC(3, 6): ERROR 1: Syntax Error:  'I<1'"},
  });
}

TEST(Expressions, Errors) {
  // A type mismatch is reported at the right operand, a missing or unsuitable operator where the
  // operator should stand. No conversion takes place: R + 1 is refused because 1 is an integer.
  expect_body_errors({
      {"I := I + 'a';", "T.SRC(3, 10): ERROR 15: Type Mismatch or Syntax Error"},
      {"R := R + 1;", "T.SRC(3, 10): ERROR 15: Type Mismatch or Syntax Error"},
      {"S := 'a' - 'b';", "T.SRC(3, 10): ERROR 33: Operator expected"},
      {"I := R AND R;", "T.SRC(3, 8): ERROR 33: Operator expected"},
      {"I := I I;", "T.SRC(3, 8): ERROR 33: Operator expected"},
      {"I := (I, 1);", "T.SRC(3, 8): ERROR 33: Operator expected"},
      {"I := (I;", "T.SRC(3, 8): ERROR 33: Operator expected"},
  });
}

TEST(Expressions, VariablesHideEverythingElse) {
  // SEG is the second integer declared, so 01 02 loads variable number 2 rather than starting a
  // call of SEG.
  const BodyResult result = compile_body("I := SEG;", "DEF_INT(I, SEG);");
  EXPECT_EQ(result.code_hex, "01 02 02 01");
}

TEST(Expressions, DebugCheckRunsAfterEachOperand) {
  // The statement starts at 5; its first operand's code ends at 7, the
  // second operand's and the operator's at 10.
  TempDir dir;
  write_file("t.src", "$MACRO T;\nDEF_INT(I);\nI := I\n + 1;\nEND_MACRO;\n");
  EXPECT_EQ(run_quorc({"t", "-D6", "T"}).out,
            banner_and({"Finding Run-time error in macro T...", "T.SRC(3, 6): ERROR 200: Runtime Error Found"}));
  EXPECT_EQ(run_quorc({"t", "-D8", "T"}).out,
            banner_and({"Finding Run-time error in macro T...", "T.SRC(4, 4): ERROR 200: Runtime Error Found"}));
}

TEST(HexToLong, CapitalDigitsOnly) {
  // No digits give 0, not a failure, which is why a bare $ compiles to E4 00.
  EXPECT_EQ(hex_to_long(""), 0u);
  EXPECT_EQ(hex_to_long("1F"), 31u);
  EXPECT_EQ(hex_to_long("FFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_EQ(hex_to_long("1f"), std::nullopt);
  EXPECT_EQ(hex_to_long("G"), std::nullopt);
}

}  // namespace
}  // namespace quorc::test
