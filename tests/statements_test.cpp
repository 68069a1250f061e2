// Blocks, declarations, assignment and increment.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.hpp"
#include "support/macro_body.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

// Jump targets count from the start of the code block, whose prefix takes bytes 0 to 4. The
// condition stands at 5 to 9, the jump taken when it is false at 10, the increment at 13 and the
// jump back to 5 at 15. The exit target 12 hex is 18, where END_MACRO's code 05 05 05 00 begins.
TEST(Blocks, WhileLoopWorkedExample) {
  TempDir dir;
  write_file("t.src", "$MACRO DEMO;\nDEF_INT(I);\nWHILE I < 3 DO\n++ I;\nEND;\nEND_MACRO;\n");
  // The output file is named after the macro, not after the source.
  EXPECT_EQ(run_quorc({"t"}).out, banner_and({"Output-file = DEMO.MAC"}));
  EXPECT_EQ(hex(read_file("DEMO.MAC")),
            hex(record({"DEMO", "00 01 00 00 AA 01 01 E4 03 0B 09 12 00 CA 01 08 05 00 05 05 05 00"})));
}

TEST(Blocks, BothElseFormsGiveTheSameCode) {
  // The condition at 5, the then branch at 10, the jump over the else branch
  // at 14, the else branch at 17 (11 hex), the next statement at 21 (15 hex).
  const std::string_view expected = "01 01 09 11 00 E4 01 02 01 08 15 00 E4 02 02 01";
  const BodyResult plain = compile_body("IF I THEN I := 1; ELSE I := 2; END;");
  // The END before ELSE must neither emit code nor finish the IF, or the jump targets would move.
  const BodyResult after_end = compile_body("IF I THEN I := 1; END ELSE I := 2; END;");
  EXPECT_EQ(plain.code_hex, expected);
  EXPECT_EQ(after_end.code_hex, expected);
}

// Targets are stored low byte first. In the nested case the inner WHILE and the IF both leave to
// 19 hex, 25, which is the outer loop's jump back, while the outer WHILE leaves to 1C hex, 28. An
// empty ELSE still gets its jump: 08 0D 00 at 10 goes to 13, the very next byte.
TEST(Blocks, Forms) {
  expect_body_code({
      {"IF I THEN ++ I; END;", "01 01 09 0C 00 CA 01"},
      {"IF I = 1 THEN END;", "01 01 E4 01 0F 09 0D 00"},
      {"WHILE 1 DO END;", "E4 01 09 0D 00 08 05 00"},
      // WHILE in IF in WHILE: each END closes its own block.
      {"WHILE I DO IF I THEN WHILE I DO -- I; END; END; END;",
       "01 01 09 1C 00 01 01 09 19 00 01 01 09 19 00 CB 01 08 0F 00 08 05 00"},
      {"IF I THEN ELSE; END;", "01 01 09 0D 00 08 0D 00"},
      {"IF I THEN END ELSE; END;", "01 01 09 0D 00 08 0D 00"},
      {"IF I THEN IF I THEN ELSE END; END ELSE END;",
       "01 01 09 15 00 01 01 09 12 00 08 12 00 08 15 00"},
  });
}

TEST(Blocks, Errors) {
  expect_body_errors({
      {"END;", "T.SRC(3, 1): ERROR 1: Syntax Error:  'END'"},
      {"WHILE I DO ELSE END;", "T.SRC(3, 12): ERROR 1: Syntax Error:  'ELSE'"},
      {"IF I THEN ELSE ELSE END;", "T.SRC(3, 16): ERROR 1: Syntax Error:  'ELSE'"},
      {"ELSE", "T.SRC(3, 1): ERROR 1: Syntax Error:  'ELSE'"},
      {"WHILE I DO END ELSE", "T.SRC(3, 16): ERROR 4: ';' expected"},
      {"IF I THEN END I;", "T.SRC(3, 15): ERROR 4: ';' expected"},
      {"IF I THEN ELSE END I;", "T.SRC(3, 20): ERROR 4: ';' expected"},
      {"IF 'abc' THEN END;", "T.SRC(3, 10): ERROR 15: Type Mismatch or Syntax Error"},
      {"WHILE R DO END;", "T.SRC(3, 9): ERROR 15: Type Mismatch or Syntax Error"},
      {"IF I DO END;", "T.SRC(3, 6): ERROR 33: Operator expected"},
      {"IF I THEN", "T.SRC(4, 10): ERROR 27: END statement NOT found"},
      {"IF I THEN GOTO NOWHERE;", "T.SRC(4, 10): ERROR 14: Label 'NOWHERE' not found"},
  });
}

// The target's type picks the storing code: the same constant E7 01 78 is followed by 04 for S and
// by 31 for C.
TEST(Declarations, AssignmentAndIncrement) {
  expect_body_code({
      {"I := 7;", "E4 07 02 01"},
      {"++ I;", "CA 01"},
      {"-- I;", "CB 01"},
      {"++I", "CA 01"},
      {"S := 'x';", "E7 01 78 04 01"},
      {"R := 1.0;", "1D 00 81 00 00 00 00 00 1E 01"},
      {"C := 'x';", "E7 01 78 31 01"},
      {"C := C;", "30 01 31 01"},
  });
}

TEST(Declarations, SlotsAndPrefix) {
  // A repeated name still takes a slot, so A, A and B count as three integers in the second prefix
  // byte, after one string in the first.
  const BodyResult twice = compile_body("A := 1; B := 'x';", "DEF_INT(A, A); DEF_STR(B); DEF_INT(B);");
  EXPECT_EQ(twice.prefix_hex, "01 03 00 00 AA");
  EXPECT_EQ(twice.code_hex, "E4 01 02 01 E7 01 78 04 01");  // A is the first A, B the string
  const BodyResult none = compile_body("", "");
  EXPECT_EQ(none.prefix_hex, "00 00 00 00 AA");
  const BodyResult one_of_each = compile_body("", kBodyDeclarations);
  EXPECT_EQ(one_of_each.prefix_hex, "01 01 01 01 AA");
}

// The three spellings share the 20 letters A to T and differ only after them, so all of them mean
// slot 1.
TEST(Declarations, LongNamesCountTo20Characters) {
  const BodyResult result = compile_body("ABCDEFGHIJKLMNOPQRSTXYZ := ABCDEFGHIJKLMNOPQRSTUVW;",
                                         "DEF_INT(ABCDEFGHIJKLMNOPQRST_LONG);");
  EXPECT_EQ(result.code_hex, "01 01 02 01");
}

// The assignment sign needs a space after it, since ':=5' is read as one token. An integer is not
// converted for a real target, whether it is a constant or a variable.
TEST(Declarations, Errors) {
  expect_body_errors({
      {"DEF_INT();", "T.SRC(3, 10): ERROR 1: Syntax Error:  ';'"},
      {"DEF_INT(A B);", "T.SRC(3, 11): ERROR 1: Syntax Error:  'B'"},
      {"DEF_INT A;", "T.SRC(3, 9): ERROR 7: '(' Expected"},
      {"DEF_INT(A) I := 1;", "T.SRC(3, 12): ERROR 4: ';' expected"},
      {"I :=5;", "T.SRC(3, 3): ERROR 1: Syntax Error:  ':=5'"},
      {"I = 5;", "T.SRC(3, 3): ERROR 1: Syntax Error:  '='"},
      {"C := 5;", "T.SRC(3, 7): ERROR 15: Type Mismatch or Syntax Error"},
      {"R := 1;", "T.SRC(3, 7): ERROR 15: Type Mismatch or Syntax Error"},
      {"R := I;", "T.SRC(3, 7): ERROR 15: Type Mismatch or Syntax Error"},
      {"++ S;", "T.SRC(3, 4): ERROR 15: Type Mismatch or Syntax Error"},
      {"++ Q;", "T.SRC(3, 4): ERROR 1: Syntax Error:  'Q'"},
      {"Q := 1;", "T.SRC(3, 1): ERROR 1: Syntax Error:  'Q'"},
  });
}

}  // namespace
}  // namespace quorc::test
