// Malformed, oversized and binary sources: every run ends with status 0 or 2,
// one diagnostic (or the Output-file line) after the banner, and only whole
// records in the compiled macro file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/e2e.hpp"
#include "support/run_promises.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

// Built by count, because a string made from the literal "\0" would end at that byte and be empty.
const std::string kNul(1, '\0');
// Kept as a string of its own and joined with +. Written inside a longer literal, the escape would
// also swallow hex digits that follow it, such as the E of END_MACRO.
const std::string kCtrlZ = "\x1a";

// The source reader takes the file in chunks of 32,751 bytes (a 32,767-byte
// block less its 16-byte header); this source puts `line_end` so that its
// first byte is the last of the first chunk, with "123;" on the line after:
// 11 bytes of header line, 327 lines of 100 bytes, 39 semicolons.
std::string line_end_across_the_chunk_boundary(std::string_view line_end) {
  std::string source = "$MACRO A;\r\n";
  // 98 semicolons and CR LF make the 100 bytes of a line.
  for (int i = 0; i < 327; ++i) source += std::string(98, ';') + "\r\n";
  // 11 + 32,700 + 39 = 32,750 bytes, so the line end that follows starts at byte 32,751. Changing
  // any of these lengths moves it off the boundary, and the test would still pass without testing
  // it.
  source += std::string(39, ';');
  source += line_end;
  source += "123;\r\n";
  return source;
}

// A statement on line 3 of a macro that has an integer I and a string S.
std::string in_macro(std::string_view statement) {
  // The statement starts at column 1, so columns in the expected errors are positions in the
  // statement: in "I := 1(;" the parenthesis is the seventh character, hence (3, 7).
  return "$MACRO A;\nDEF_INT(I); DEF_STR(S);\n" + std::string(statement) + "\nEND_MACRO;\n";
}

struct Case {
  // Becomes the test's name through test_name_of, so it has to differ from the other names even
  // after that change.
  std::string_view name;
  std::string source;                        // written to t.src, compiled as T.SRC
  // One line in these cases: a diagnostic with status 2, or the Output-file line with status 0.
  // The name in that line is empty when the source has no macro.
  std::string expected_out;                  // everything after the banner
  // 0 when the source compiles, 2 when an error stops it.
  int expected_status;
  std::map<std::string, std::string> files;  // every file the run leaves besides t.src
};

// The table of sources, grouped by what is odd about them. The cases that end in an error expect
// no file at all, so an output file left behind by a stopped compile fails them.
std::vector<Case> cases() {
  // 251 characters is the longest text a literal may hold, so the cases use it as it is and with
  // one more character. A doubled quote counts as one: 250 letters and a doubled quote are still
  // accepted, 251 letters and a doubled quote are not.
  const std::string a251(251, 'a');
  return {
      // Long words and literals.
      {"a word of 300 characters as a statement is quoted in part",
       "$MACRO A;\n" + repeated("abcdefghij", 30) + "\nEND_MACRO;\n",
       lines({"T.SRC(2, 1): ERROR 1: Syntax Error:  'ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCD"}),
       2,
       {}},
      {"a word of 300 characters at the top level",
       std::string(300, 'w') + "\n",
       lines({"T.SRC(1, 1): ERROR 28: $command expected"}),
       2,
       {}},
      {"a string literal of 300 characters",
       "$MACRO A;\n  '" + std::string(300, 'x') + "';\nEND_MACRO;\n",
       lines({"T.SRC(2, 3): ERROR 31: String Constant to long"}),
       2,
       {}},
      {"a literal of 251 characters of text is a token at the top level",
       "'" + a251 + "'\n",
       lines({"T.SRC(1, 1): ERROR 28: $command expected"}),
       2,
       {}},
      {"a literal of 251 characters of text is a token inside a macro",
       "$MACRO A;\n'" + a251 + "';\nEND_MACRO;\n",
       lines({"T.SRC(2, 1): ERROR 1: Syntax Error:  ''" + std::string(43, 'a')}),
       2,
       {}},
      {"a literal of 252 characters of text at the top level",
       "'" + a251 + "a'\n",
       lines({"T.SRC(1, 1): ERROR 31: String Constant to long"}),
       2,
       {}},
      {"a literal of 252 characters of text inside a macro",
       "$MACRO A;\n'" + a251 + "a';\nEND_MACRO;\n",
       lines({"T.SRC(2, 1): ERROR 31: String Constant to long"}),
       2,
       {}},
      {"a doubled quote counts once towards the literal's length",
       "'" + std::string(250, 'a') + "'''\n",
       lines({"T.SRC(1, 1): ERROR 28: $command expected"}),
       2,
       {}},
      {"a doubled quote making 252 characters of text",
       "'" + a251 + "'''\n",
       lines({"T.SRC(1, 1): ERROR 31: String Constant to long"}),
       2,
       {}},

      // Comments and braces.
      {"a file that is one opening brace",
       "{",
       lines({"T.SRC(2, 1): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"a comment reopened after a closed nested one, inside a macro",
       "$MACRO A;\n{ { } }\n{ END_MACRO;\n",
       lines({"T.SRC(4, 1): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"a stray closing brace at the top level",
       "{ }}\n",
       lines({"T.SRC(1, 4): ERROR 28: $command expected"}),
       2,
       {}},
      {"a stray closing brace inside a macro",
       "$MACRO A;\n}\nEND_MACRO;\n",
       lines({"T.SRC(2, 1): ERROR 1: Syntax Error:  '}'"}),
       2,
       {}},

      // NUL bytes.
      {"a file that is one NUL",
       kNul,
       lines({"Output-file = "}),
       0,
       {}},
      {"NULs at the top level are filler",
       kNul + kNul + "$MACRO A;END_MACRO;" + kNul + "\n",
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", kEmptyMacroCode})}}},
      {"a NUL ends a word at the top level",
       "ab" + kNul + "cd\n",
       lines({"T.SRC(1, 1): ERROR 28: $command expected"}),
       2,
       {}},
      {"a NUL in a top-level comment is skipped with it",
       "{ " + kNul + " }\n$MACRO A;END_MACRO;\n",
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", kEmptyMacroCode})}}},
      {"a NUL where the macro name belongs",
       "$MACRO " + kNul + "A;\nEND_MACRO;\n",
       lines({"T.SRC(1, 8): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"a NUL among the header options",
       "$MACRO A TRANS " + kNul + ";\nEND_MACRO;\n",
       lines({"T.SRC(1, 16): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"a NUL where a statement belongs",
       "$MACRO A;\n" + kNul + "END_MACRO;\n",
       lines({"T.SRC(2, 1): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"a NUL right after a label name",
       "$MACRO A;\nGOTO L" + kNul + ";\nL:\nEND_MACRO;\n",
       lines({"T.SRC(2, 7): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"a NUL before the semicolon of END_MACRO",
       "$MACRO A;END_MACRO" + kNul + ";\n",
       lines({"T.SRC(1, 19): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"a NUL in a comment inside a macro",
       "$MACRO A;\n{ " + kNul + " }\nEND_MACRO;\n",
       lines({"T.SRC(2, 3): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"a NUL ends a literal and is kept in it",
       "$MACRO A;\n'ab" + kNul + "cd';\nEND_MACRO;\n",
       lines({"T.SRC(2, 1): ERROR 1: Syntax Error:  ''ab" + kNul + "'"}),
       2,
       {}},

      // Binary garbage and Ctrl-Z.
      {"bytes above 127 and control characters at the top level",
       "\x80\xff\x01\x02\n",
       lines({"T.SRC(1, 1): ERROR 28: $command expected"}),
       2,
       {}},
      {"bytes above 127 and control characters as a statement are quoted as they are",
       "$MACRO A;\n\x80\xfe\x7f\x01;\nEND_MACRO;\n",
       lines({"T.SRC(2, 1): ERROR 1: Syntax Error:  '\x80\xfe\x7f\x01'"}),
       2,
       {}},
      {"a Ctrl-Z inside the file is part of a word",
       "$MACRO A;" + kCtrlZ + "END_MACRO;\n",
       lines({"T.SRC(1, 10): ERROR 1: Syntax Error:  '" + kCtrlZ + "END_MACRO'"}),
       2,
       {}},
      {"a file that is one Ctrl-Z has no macros",
       kCtrlZ,
       lines({"Output-file = "}),
       0,
       {}},
      {"a Ctrl-Z after the last line end is dropped",
       "$MACRO A;\r\nEND_MACRO;\r\n" + kCtrlZ,
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", kEmptyMacroCode})}}},
      {"a Ctrl-Z ending the last line is dropped",
       "$MACRO A;END_MACRO;" + kCtrlZ,
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", kEmptyMacroCode})}}},
      {"of two Ctrl-Z only the last is dropped",
       kCtrlZ + kCtrlZ,
       lines({"T.SRC(1, 1): ERROR 28: $command expected"}),
       2,
       {}},
      {"a Ctrl-Z followed by a line end is kept",
       kCtrlZ + "\n",
       lines({"T.SRC(1, 1): ERROR 28: $command expected"}),
       2,
       {}},
      {"a final Ctrl-Z after 253 characters of a line is dropped",
       std::string(253, ';') + kCtrlZ,
       lines({"Output-file = "}),
       0,
       {}},
      {"a final Ctrl-Z after 254 characters of a line is dropped",
       std::string(254, ';') + kCtrlZ,
       lines({"Output-file = "}),
       0,
       {}},

      // No final line end.
      {"a complete macro without a final line end",
       "$MACRO A;\nGOTO L; L: END_MACRO;",
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", "00 00 00 00 AA 08 08 00 05 05 05 00"})}}},
      {"the file ends on a label reference",
       "$MACRO A;\nGOTO L",
       lines({"T.SRC(2, 6): ERROR 4: ';' expected"}),
       2,
       {}},
      {"the file ends on a label definition",
       "$MACRO A;\nX:",
       lines({"T.SRC(2, 1): ERROR 100: Premature End of File"}),
       2,
       {}},

      // Lines of any length are one line each.
      {"a comment on a line of 10,000 characters",
       "{" + std::string(9998, 'x') + "}\n$MACRO A;END_MACRO;\n",
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", kEmptyMacroCode})}}},
      {"a line of 10,000 semicolons inside a macro",
       "$MACRO A;\n" + std::string(10000, ';') + "\nEND_MACRO;\n",
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", kEmptyMacroCode})}}},
      {"lines after a line of 10,000 characters are counted as one line",
       "$MACRO A;\n" + std::string(10000, ';') + "\nGOTO NOWHERE;\nEND_MACRO;\n",
       lines({"T.SRC(4, 10): ERROR 14: Label 'NOWHERE' not found"}),
       2,
       {}},
      {"an error at column 10,001 of a long line",
       "$MACRO A;\n" + std::string(10000, ';') + "123;\n",
       lines({"T.SRC(2, 10001): ERROR 1: Syntax Error:  '123'"}),
       2,
       {}},
      {"a line of 255 characters is one line",
       "$MACRO A;\n" + std::string(255, ';') + "\n123;\n",
       lines({"T.SRC(3, 1): ERROR 1: Syntax Error:  '123'"}),
       2,
       {}},
      {"a line of exactly 254 characters is one line",
       "$MACRO A;\n" + std::string(254, ';') + "\n123;\n",
       lines({"T.SRC(3, 1): ERROR 1: Syntax Error:  '123'"}),
       2,
       {}},
      {"a comment of 10,002 characters leaves later line numbers right",
       "{" + std::string(10000, 'c') + "}\n$MACRO A;\nX;\n",
       lines({"T.SRC(3, 1): ERROR 1: Syntax Error:  'X'"}),
       2,
       {}},
      {"a string literal crossing column 254 stays whole",
       "$MACRO A;\nDEF_STR(S);\n" + std::string(240, ' ') + "S := '" + std::string(40, 's') + "';\nEND_MACRO;\n",
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", "01 00 00 00 AA E7 28 " + hex(std::string(40, 's')) + " 04 01 05 05 05 00"})}}},
      {"a word crossing column 254 stays one word",
       "$MACRO A;\n" + repeated("CR;", 3333) + "\nEND_MACRO;\n",
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", "00 00 00 00 AA " + repeated("92 3A ", 3333) + "05 05 05 00"})}}},

      // After an error the scanner stops with a "(" as its token; whatever
      // argument or operand comes next must not compile it again and again.
      {"an error in the macro argument of MACRO_TO_KEY before its mode",
       in_macro("MACRO_TO_KEY(<ALTT>, 'TRIMALL'( EDIT);"),
       lines({"T.SRC(3, 31): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in the mode argument of MACRO_TO_KEY",
       in_macro("MACRO_TO_KEY(<F1>, 'X', 1(;"),
       lines({"T.SRC(3, 26): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in a key argument that is an integer expression",
       in_macro("MACRO_TO_KEY((I(, 'X', EDIT);"),
       lines({"T.SRC(3, 16): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in the key argument of UNASSIGN_KEY",
       in_macro("UNASSIGN_KEY(I( EDIT);"),
       lines({"T.SRC(3, 15): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in the mode argument of CMD_TO_KEY",
       in_macro("CMD_TO_KEY(<F1>, CR, 1(;"),
       lines({"T.SRC(3, 23): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in a call nested in a key statement's argument",
       in_macro("MACRO_TO_KEY(<F1>, COPY('a', (1(, 2), EDIT);"),
       lines({"T.SRC(3, 32): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in the only argument of a function",
       in_macro("I := LENGTH('a'( );"),
       lines({"T.SRC(3, 16): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in the first of a function's arguments",
       in_macro("S := COPY('a'(, 1, 2);"),
       lines({"T.SRC(3, 14): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in a call inside a function's argument",
       in_macro("S := COPY(STR(1(, 1, 2);"),
       lines({"T.SRC(3, 16): ERROR 33: Operator expected"}),
       2,
       {}},
      {"a by-reference function argument followed by a parenthesis",
       in_macro("I := VAL(I(, S);"),
       lines({"T.SRC(3, 11): ERROR 2: \",\" Expected"}),
       2,
       {}},
      {"an error in the first of a command's arguments",
       in_macro("GOTOXY(1(, 2);"),
       lines({"T.SRC(3, 9): ERROR 33: Operator expected"}),
       2,
       {}},
      {"a by-reference command argument followed by a parenthesis",
       in_macro("CRUNCH_TABS(S(, I);"),
       lines({"T.SRC(3, 14): ERROR 2: \",\" Expected"}),
       2,
       {}},
      {"SEG of a variable followed by a parenthesis",
       in_macro("I := SEG(I(;"),
       lines({"T.SRC(3, 11): ERROR 9: ')' Expected"}),
       2,
       {}},
      {"OFS of a parenthesis",
       in_macro("I := OFS((;"),
       lines({"T.SRC(3, 10): ERROR 13: Variable expected"}),
       2,
       {}},
      {"an error in the value assigned to a variable",
       in_macro("I := 1(;"),
       lines({"T.SRC(3, 7): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in the value assigned to a system variable",
       in_macro("INSERT_MODE := 1(;"),
       lines({"T.SRC(3, 17): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in the condition of IF",
       in_macro("IF 1( THEN END;"),
       lines({"T.SRC(3, 5): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error in the condition of WHILE",
       in_macro("WHILE 1( DO END;"),
       lines({"T.SRC(3, 8): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error inside parentheses",
       in_macro("I := (1(;"),
       lines({"T.SRC(3, 8): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error inside negated parentheses",
       in_macro("I := -(1(;"),
       lines({"T.SRC(3, 9): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error inside a negated call",
       in_macro("I := -NOT(1(;"),
       lines({"T.SRC(3, 12): ERROR 33: Operator expected"}),
       2,
       {}},
      {"an error inside an operator's right operand",
       in_macro("I := 1 + (2(;"),
       lines({"T.SRC(3, 12): ERROR 33: Operator expected"}),
       2,
       {}},

      // Nesting without end: refused at the 201st level, before the stack
      // runs out.
      {"40,000 nested parentheses",
       in_macro("I := " + repeated("(", 40000) + "1" + repeated(")", 40000) + ";"),
       lines({"T.SRC(3, 206): ERROR 36: Expression nested too deeply"}),
       2,
       {}},
      {"40,000 nested NOT calls",
       in_macro("I := " + repeated("NOT(\n", 40000) + "1" + repeated(")", 40000) + ";"),
       lines({"T.SRC(203, 4): ERROR 36: Expression nested too deeply"}),
       2,
       {}},
      {"40,000 nested calls of two functions",
       in_macro("I := " + repeated("LENGTH(STR(\n", 20000) + "1" + repeated(")", 40000) + ";"),
       lines({"T.SRC(103, 7): ERROR 36: Expression nested too deeply"}),
       2,
       {}},

      // Line ends mixed.
      {"CR CR LF, LF, CR LF and lone CR are one line end each",
       "$MACRO A;\r\r\n\n\r\n\rX\n",
       lines({"T.SRC(6, 1): ERROR 1: Syntax Error:  'X'"}),
       2,
       {}},
      {"a macro written with every kind of line end",
       "$MACRO A;\n\rGOTO L;\r\n\n\rL:\r\r\nEND_MACRO;\r",
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", "00 00 00 00 AA 08 08 00 05 05 05 00"})}}},
      {"CR LF split between two chunks of the reader",
       line_end_across_the_chunk_boundary("\r\n"),
       lines({"T.SRC(330, 1): ERROR 1: Syntax Error:  '123'"}),
       2,
       {}},
      {"a lone CR as the last byte of the reader's chunk",
       line_end_across_the_chunk_boundary("\r"),
       lines({"T.SRC(330, 1): ERROR 1: Syntax Error:  '123'"}),
       2,
       {}},
  };
}

// Shows a case by its name in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Adds nothing to the base class; each case sets up its own directory inside the test.
class Robustness : public ::testing::TestWithParam<Case> {};

// Runs one source in an empty directory and checks the three things a user sees: the console text,
// the status and the files left behind.
TEST_P(Robustness, PrintsWritesAndExits) {
  const Case& c = GetParam();
  TempDir dir;
  // The file is written in small letters and named in capitals on the command line, which is also
  // how the diagnostics spell it.
  write_file("t.src", c.source);
  const RunResult result = run_quorc({"T.SRC"});
  // Compared as hex because some messages quote NULs, control characters and bytes above 127,
  // which would be unreadable or cut short in a failure report. The plain text is added for the
  // reader.
  EXPECT_EQ(hex(result.out), hex(lines({kBanner}) + c.expected_out)) << result.out;
  EXPECT_EQ(result.status, c.expected_status);
  // The source is still there after the run and so belongs in the listing.
  std::vector<std::string> expected_names = {"t.src"};
  for (const auto& [name, bytes] : c.files) {
    // Stops the test here, so that a file that was not written is reported by its name and not as
    // an empty one.
    ASSERT_TRUE(file_exists(name)) << name;
    EXPECT_EQ(hex(read_file(name)), hex(bytes)) << name;
    expected_names.push_back(name);
  }
  // t.src was put in first, but capitals sort before small letters, so A.MAC has to come before it
  // to match the listing.
  std::sort(expected_names.begin(), expected_names.end());
  // Comparing the whole listing also catches files that the case does not expect, such as the
  // output of a source that failed.
  EXPECT_EQ(entries("."), expected_names);
}

// A case name is a sentence with blanks and commas, which GoogleTest does not take as a test name,
// so it goes through test_name_of.
std::string test_name(const ::testing::TestParamInfo<Case>& info) { return test_name_of(info.param.name); }

// Gives one test per entry of the table, so a failure names the source it came from.
INSTANTIATE_TEST_SUITE_P(Sources, Robustness, ::testing::ValuesIn(cases()), test_name);

// Two limits meet here. The quoted word has 49 characters, so the message alone would be cut at
// 60, but the long source name leaves room for only 43 of them and the limit of the line takes
// effect first.
TEST(RobustnessLongNames, ADiagnosticLineIsCutAt140Characters) {
  TempDir dir;
  // 74 characters of directory, a backslash and T.SRC: 80 in all.
  const std::string directory = "MACRO_SOURCES_" + std::string(60, 'D');
  // A backslash separates directory and file in the name given to the compiler, while the test
  // itself creates the same file with a slash.
  const std::string source_name = directory + "\\T.SRC";
  // The expected text is counted from a name of 80 characters, so a change to the name stops the
  // test here instead of giving a puzzling difference below.
  ASSERT_EQ(source_name.size(), 80u);
  std::filesystem::create_directory(directory);
  write_file(directory + "/t.src", "$MACRO A;\nthis_statement_is_no_statement_the_compiler_knows;\nEND_MACRO;\n");
  const RunResult result = run_quorc({source_name});
  // 80 + "(2, 1): ERROR 1: " (17) leaves 43 of the message's 60 characters.
  const std::string expected = source_name + "(2, 1): ERROR 1: Syntax Error:  'THIS_STATEMENT_IS_NO_STATEM";
  // 80 + 17 + 43 = 140. The 43 characters are the 16 of "Syntax Error:  '" and 27 of the quoted
  // word, and the closing quote is lost in the cut.
  ASSERT_EQ(expected.size(), 140u);
  EXPECT_EQ(result.out, banner_and({expected}));
  // The cut changes only the text; the status is that of any other error.
  EXPECT_EQ(result.status, 2);
}

// --- Pseudo-random sources ----------------------------------------------

// Deterministic on every platform, unlike the standard distributions.
class Dice {
 public:
  // The seed alone decides the numbers drawn, so a failing seed can be run again.
  explicit Dice(std::uint32_t seed) : engine_(seed) {}
  // A number from 0 to n - 1. n must not be 0, as that would divide by zero, which is why callers
  // pass a size plus one where the size may be 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }

 private:
  // Each draw advances this state, so adding or removing a draw anywhere changes the sources that
  // follow it for the same seed.
  std::mt19937 engine_;
};

// Fragments that reach the directives, the statements, the scanner's corners
// and the line reader's; "\x1a" is Ctrl-Z.
const std::vector<std::string>& fragments() {
  // The semicolon and the blank are listed twice to be drawn twice as often. The runs of 260
  // letters and 120 blanks make long words and long lines. The list is built once and shared by
  // reference.
  static const std::vector<std::string> all = {
      "$MACRO", "$MACRO_FILE", "END_MACRO", "GOTO", "CALL", "TRANS", "FROM", "EDIT", "TO",
      "L:", "L", "M:", "M", "AB", "123", ";", ";", " ", " ", "\t", "{", "}", "'", "''",
      kNul, "\r", "\n", "\r\n", kCtrlZ, "\f", std::string(260, 'x'), std::string(120, ' '),
      "DEF_INT(I);", "DEF_STR(S)", "I", ":=", "(", ")", "+", "*", "1.5E3", "$FF", "WHILE", "IF", "ELSE", "END",
  };
  return all;
}

// Pieces that make up sound macros, so that most sources get far into the
// compiler before the fragments spoil them.
const std::vector<std::string>& statements() {
  // The jumps and calls go only to L and M, the two labels that random_macro defines; a statement
  // that used another label would spoil macros meant to be sound.
  static const std::vector<std::string> all = {
      "GOTO L;", "CALL M;", "GOTO M;", ";", "{ note { inner } }", "\f", "\r\n", "\n", "\r",
      "DEF_INT(I, J); I := 2 * (J + 1);",
  };
  return all;
}

// The list must not be empty. The piece is returned as a copy, because random_source passes lists
// written in the call itself, which are gone when the statement ends.
std::string random_piece(Dice& dice, const std::vector<std::string>& from) { return from[dice.below(from.size())]; }

// Three draws in four take a listed fragment; the fourth gives a single byte of any value but the
// backslash.
std::string random_fragment(Dice& dice) {
  if (dice.below(4) != 0) return random_piece(dice, fragments());
  char byte = static_cast<char>(dice.below(256));
  // A backslash is a directory separator in the names the source gives its
  // output files; keep every file inside the scratch directory.
  if (byte == '\\') byte = '/';
  // Built by count, so that a NUL also gives a string of one byte.
  return std::string(1, byte);
}

// A macro that defines both labels, so that it compiles when left alone.
std::string random_macro(Dice& dice) {
  // With only four names, a source of several macros often uses one of them twice.
  static const std::vector<std::string> names = {"A", "AB", "M", "LONGNAME"};
  // Each option text brings its own leading blank, so the empty one leaves nothing between the
  // name and the semicolon.
  static const std::vector<std::string> options = {"", " TRANS", " HIDDEN PERM", " FROM ALL", " FROM DOS_SHELL DUMP"};
  std::string macro = "$MACRO " + random_piece(dice, names) + random_piece(dice, options) + ";\n";
  // Both labels are in the body before it is shuffled, so they are defined wherever the jumps to
  // them end up, before or after.
  std::vector<std::string> body = {"L:", "M:"};
  // Adds 0 to 7 statements.
  for (std::size_t n = dice.below(8); n > 0; --n) body.push_back(random_piece(dice, statements()));
  // Shuffles by swapping each place, from the last down to the second, with one at or before it.
  // It is written out because std::shuffle may give another order with another library. The two
  // labels keep the body from being empty, which size() - 1 relies on.
  for (std::size_t i = body.size() - 1; i > 0; --i) std::swap(body[i], body[dice.below(i + 1)]);
  // The blank keeps neighbouring pieces from running together into one word.
  for (const std::string& statement : body) macro += statement + " ";
  return macro + "END_MACRO;\n";
}

// Top-level units (macros, $MACRO_FILE directives, filler, fragments), then
// a few fragments put in anywhere and sometimes the file cut short.
std::string random_source(Dice& dice) {
  // One to four units are put together first; the damage comes afterwards, so it can hit the
  // middle of a macro as well as the places between them.
  std::string source;
  for (std::size_t units = 1 + dice.below(4); units > 0; --units) {
    // Of six equal draws one gives a directive, one filler, one a fragment and three a macro, so
    // about half the units are sound macros.
    switch (dice.below(6)) {
      case 0: source += "$MACRO_FILE " + random_piece(dice, {"OUT", "X.BIN", "A", "L:"}) + "\n"; break;
      case 1: source += random_piece(dice, {";", "\f\n", "{ c }\n", "\r\n"}); break;
      case 2: source += random_fragment(dice); break;
      default: source += random_macro(dice); break;
    }
  }
  // below(5) / 2 turns 0 to 4 into 0, 0, 1, 1, 2, so two sources in five get no extra fragment and
  // none gets more than two.
  for (std::size_t n = dice.below(5) / 2; n > 0; --n) {
    // The + 1 lets the fragment also go at the very end.
    source.insert(dice.below(source.size() + 1), random_fragment(dice));
  }
  // One source in six is cut to a length from 0 up to its full size, so it may become empty, stop
  // inside a word or stay whole.
  if (dice.below(6) == 0) source.resize(dice.below(source.size() + 1));
  return source;
}

// The promises of every run, as a test assertion.
::testing::AssertionResult kept(const std::string& broken) {
  if (broken.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << broken;
}

// Empties the directory but leaves it in place, since the test goes on working in it.
void remove_all_entries(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
}

// The parameter is the seed of one series of sources.
class RandomSources : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomSources, AlwaysOneResultLineAndWholeRecords) {
  // One Dice serves all the rounds, so a source depends on the rounds before it and cannot be made
  // from its round number alone.
  Dice dice(GetParam());
  TempDir dir;
  for (int i = 0; i < 150; ++i) {
    const std::string source = random_source(dice);
    // Puts the source into the message of any failure in this round. Hex keeps NULs and control
    // bytes readable and lets the source be rebuilt exactly.
    SCOPED_TRACE("source " + hex(source));
    // Output of the last round would otherwise be checked as if this run had written it.
    remove_all_entries(".");
    write_file("t.src", source);
    const RunResult result = run_quorc({"T.SRC"});
    // A broken console promise ends the series for this seed; a broken record further down is only
    // noted, so the other files of the round are checked too.
    ASSERT_TRUE(kept(broken_console_promise(result.status, result.out, "T.SRC"))) << result.out;
    for (const std::string& name : entries(".")) {
      // The input is no compiled file. Whatever else is in the directory came from the run, under
      // a name the random source chose, and has to consist of whole records.
      if (name != "t.src") {
        EXPECT_TRUE(kept(broken_record_promise(read_file(name)))) << name;
      }
    }
  }
}

// Three seeds of 150 sources each make 450 runs. A new seed adds a series without changing the
// others.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomSources, ::testing::Values(1u, 2024u, 0xC0FFEEu));

}  // namespace
}  // namespace quorc::test
