// Whole runs: a source in, the console bytes, the exit status and the
// compiled macro file out.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

// Runs the compiler on small sources and compares the console text, the exit status and the files
// left behind with exact expectations. A table of cases feeds one parameterized test: each case's
// source becomes t.src in a temporary directory, the compiler runs there with the case's
// parameters, and the results are checked in that order. Expected macro files are spelled as hex
// text, turned into bytes by record(), with code() supplying the bytes that precede the first
// instruction. The Diagnostics test takes the same path by itself, for a long token that it
// builds.
constexpr std::string_view kEmptyPrefix = "00 00 00 00 AA";

// One run and everything it must produce. A failing run is described the same way as a successful
// one, since it can still leave files: records of macros completed before the error stay on disk.
struct Case {
  // A view, so the text must outlive the tests. The literals in cases() do, even though the vector
  // that holds them is a temporary.
  std::string_view name;
  // Line ends belong to the case: CR LF, LF and a lone CR all occur, and some sources stop without
  // one because the reported position depends on how the text ends.
  std::string source;                      // written to t.src
  // Holds the arguments without a program name. Both T.SRC and a bare t reach the file t.src.
  std::vector<std::string> params;         // the command line
  // A run that stops on an error has its diagnostics here and no Output-file line; a source
  // without macros has that line with an empty name.
  std::string expected_out;                // everything after the banner
  // 0 for a completed run, even one that warned, and 2 for a run stopped by an error.
  int expected_status;
  // Keys are paths from the working directory with forward slashes, although the console shows a
  // backslash: OUT\MYMACS.MAC there is out/MYMACS.MAC here. An empty map asserts that the run
  // created nothing.
  std::map<std::string, std::string> files;  // every file the run leaves besides t.src
};

// Joins the five prefix bytes to the instructions of a macro that declares no variables; a DEF_INT
// would change the prefix. Jump operands are offsets from the start of the code, low byte first,
// so the first instruction is at 5. In 06 0B 00 08 05 00, the CALL occupies 5 to 7 and the GOTO 8
// to 10, which puts SUB at 11, or 0B 00, and START at 05 00. The closing 05 05 05 00 is the
// caller's to write.
std::string code(std::string_view body_hex) { return std::string(kEmptyPrefix) + " " + std::string(body_hex); }

// The output file takes its name from a $MACRO_FILE ahead of the first macro, otherwise from the
// first macro itself. Records are kept macro by macro, which is why an error in macro B still
// leaves A.MAC with A's record, while an error in the first macro leaves no file.
std::vector<Case> cases() {
  return {
      {"smallest macro is a 26-byte record",
       "$MACRO AB;\r\nEND_MACRO;\r\n",
       {"T.SRC"},
       lines({"Output-file = AB.MAC"}),
       0,
       {{"AB.MAC", record({"AB", code("05 05 05 00")})}}},
      {"labels, call and goto are patched to absolute positions",
       "$MACRO DEMO;\r\nSTART:\r\nCALL SUB;\r\nGOTO START;\r\nSUB:\r\nEND_MACRO;\r\n",
       {"T.SRC"},
       lines({"Output-file = DEMO.MAC"}),
       0,
       {{"DEMO.MAC", record({"DEMO", code("06 0B 00 08 05 00 05 05 05 00")})}}},
      {"LF line ends, lower case and no extension on the command line",
       "$macro demo;\nstart: call sub; goto start;\nsub: end_macro;\n",
       {"t"},
       lines({"Output-file = DEMO.MAC"}),
       0,
       {{"DEMO.MAC", record({"DEMO", code("06 0B 00 08 05 00 05 05 05 00")})}}},
      {"lone CR line ends",
       "$MACRO A;\rGOTO L;\rL:\rEND_MACRO;",
       {"T.SRC"},
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", code("08 08 00 05 05 05 00")})}}},
      {"forward and backward references reach the same label",
       "$MACRO M;\nGOTO L;\nL:\nGOTO L;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"Output-file = M.MAC"}),
       0,
       {{"M.MAC", record({"M", code("08 08 00 08 08 00 05 05 05 00")})}}},
      {"$MACRO_FILE collects every macro in source order",
       "$MACRO_FILE MYMACS\n$MACRO ONE;\nEND_MACRO;\n;\n$MACRO TWO;\nX: GOTO X;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"Output-file = MYMACS.MAC"}),
       0,
       {{"MYMACS.MAC", record({"ONE", code("05 05 05 00")}) + record({"TWO", code("08 05 00 05 05 05 00")})}}},
      {"the output directory goes in front of the file name",
       "$MACRO_FILE MYMACS\n$MACRO ONE;\nEND_MACRO;\n",
       {"T.SRC", "-Pout"},
       lines({"Output-file = OUT\\MYMACS.MAC"}),
       0,
       {{"out/MYMACS.MAC", record({"ONE", code("05 05 05 00")})}}},
      {"a name with a directory keeps it and ignores -P",
       "$MACRO_FILE OUT\\X.BIN\n$MACRO ONE;\nEND_MACRO;\n",
       {"T.SRC", "-Pelsewhere"},
       lines({"Output-file = OUT\\X.BIN"}),
       0,
       {{"out/X.BIN", record({"ONE", code("05 05 05 00")})}}},
      {"a name ending in a dot gets .MAC after the dot",
       "$MACRO_FILE X.\n$MACRO ONE;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"Output-file = X..MAC"}),
       0,
       {{"X..MAC", record({"ONE", code("05 05 05 00")})}}},
      {"a source without macros writes nothing",
       ";;\n\f\n{ nothing here }\n",
       {"T.SRC"},
       lines({"Output-file = "}),
       0,
       {}},
      {"the second $MACRO_FILE warns and changes nothing",
       "$MACRO_FILE A\n$MACRO_FILE B\n$MACRO M;END_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(2, 13): WARNING $MACRO_FILE already defined", "Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"M", code("05 05 05 00")})}}},
      {"a warning and then an error both show, in order",
       "$MACRO_FILE A\n$MACRO_FILE B\nMACRO\n",
       {"T.SRC"},
       lines({"T.SRC(2, 13): WARNING $MACRO_FILE already defined", "T.SRC(3, 1): ERROR 28: $command expected"}),
       2,
       {}},
      {"only the first of two errors is shown",
       "$MACRO A;\nGOTO X\nEND_MACRO\n",
       {"T.SRC"},
       lines({"T.SRC(3, 1): ERROR 4: ';' expected"}),
       2,
       {}},
      {"$MACRO_FILE after the first macro names a file that must exist",
       "$MACRO A;END_MACRO;\n$MACRO_FILE B\n$MACRO C;END_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(3, 19): ERROR 102: Output File Error"}),
       2,
       {{"A.MAC", record({"A", code("05 05 05 00")})}}},
      {"a later macro's error keeps the earlier records",
       "$MACRO A;END_MACRO;\n$MACRO B;\nGOTO NOWHERE;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(4, 10): ERROR 14: Label 'NOWHERE' not found"}),
       2,
       {{"A.MAC", record({"A", code("05 05 05 00")})}}},
      {"a macro name of nine characters",
       "$MACRO NINECHARS;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(1, 8): ERROR 16: Macro name must be <= 8 characters long"}),
       2,
       {}},
      {"a word that is no directive",
       "MACRO X;\n",
       {"T.SRC"},
       lines({"T.SRC(1, 1): ERROR 28: $command expected"}),
       2,
       {}},
      {"$MACROS is no directive",
       "$MACROS X;\n",
       {"T.SRC"},
       lines({"T.SRC(1, 1): ERROR 28: $command expected"}),
       2,
       {}},
      {"a statement no form begins",
       "$MACRO A;\n  123;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(2, 3): ERROR 1: Syntax Error:  '123'"}),
       2,
       {}},
      {"a keyword followed by a colon is a label",
       "$MACRO A;\nEND:\nGOTO END;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", code("08 05 00 05 05 05 00")})}}},
      {"a lone colon defines the label with the empty name",
       "$MACRO A;\n:\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", code("05 05 05 00")})}}},
      {"a label defined twice",
       "$MACRO A;\nl:\n  L:\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(3, 3): ERROR 10: Duplicate label"}),
       2,
       {}},
      {"a label beginning with a percent sign",
       "$MACRO A;\n%L:\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(2, 1): ERROR 1: Syntax Error:  '%L:'"}),
       2,
       {}},
      {"a label of 21 characters",
       "$MACRO A;\nGOTO ABCDEFGHIJKLMNOPQRSTU;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(2, 6): ERROR 5: Label to Long"}),
       2,
       {}},
      {"a label of 20 characters",
       "$MACRO A;\nABCDEFGHIJKLMNOPQRST: GOTO abcdefghijklmnopqrst;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", code("08 05 00 05 05 05 00")})}}},
      {"an undefined label is found at the end of the macro",
       "$MACRO A;\nGOTO M;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(3, 10): ERROR 14: Label 'M' not found"}),
       2,
       {}},
      {"END_MACRO as the very last text of the file",
       "$MACRO A;\nEND_MACRO",
       {"T.SRC"},
       lines({"T.SRC(2, 1): ERROR 4: ';' expected"}),
       2,
       {}},
      {"END_MACRO ending the last line",
       "$MACRO A;\r\nEND_MACRO\r\n",
       {"T.SRC"},
       lines({"T.SRC(2, 1): ERROR 4: ';' expected"}),
       2,
       {}},
      {"END_MACRO followed by an empty line",
       "$MACRO A;\nEND_MACRO\n\n",
       {"T.SRC"},
       lines({"T.SRC(4, 1): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"END_MACRO followed by a blank",
       "$MACRO A;\nEND_MACRO ",
       {"T.SRC"},
       lines({"T.SRC(3, 1): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"the file ends inside a macro",
       "$MACRO A;\nGOTO L; L:\n",
       {"T.SRC"},
       lines({"T.SRC(2, 9): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"the file ends right after $MACRO",
       "$MACRO\n\n",
       {"T.SRC"},
       lines({"T.SRC(3, 1): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"the file ends on $MACRO itself",
       "$MACRO",
       {"T.SRC"},
       lines({"T.SRC(2, 1): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"the file ends in the header",
       "$MACRO A TRANS",
       {"T.SRC"},
       lines({"T.SRC(1, 10): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"a comment left open at the top level",
       "{ { } abc\n",
       {"T.SRC"},
       lines({"T.SRC(1, 7): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"a comment left open inside a macro",
       "$MACRO A;\n{ x\n",
       {"T.SRC"},
       lines({"T.SRC(2, 3): ERROR 100: Premature End of File"}),
       2,
       {}},
      {"nested comments, quotes in comments and filler emit nothing",
       "{ a { b } 'x}' c }\n$MACRO A;\n;;\n{ GOTO X; }\n\f\n\n\t ;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"Output-file = A.MAC"}),
       0,
       {{"A.MAC", record({"A", code("05 05 05 00")})}}},
      {"header flags and modes in any order",
       "$MACRO M TRANS HIDDEN TRANS\n FROM ALL FROM DOS_SHELL PERM TRANS2 DUMP;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"Output-file = M.MAC"}),
       0,
       {{"M.MAC", record({"M", code("05 05 05 00"), 0xF4, 1})}}},
      {"FROM takes the semicolon as its mode",
       "$MACRO M FROM;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(1, 14): ERROR 25: Mode expected"}),
       2,
       {}},
      {"an unknown header option",
       "$MACRO M FOO;\nEND_MACRO;\n",
       {"T.SRC"},
       lines({"T.SRC(1, 10): ERROR 4: ';' expected"}),
       2,
       {}},
      {"a short name after a longer one is followed by zeros, not by the longer one's bytes",
       "$MACRO LONGNAME;END_MACRO;\n$MACRO AB;END_MACRO;\n",
       {"T.SRC"},
       lines({"Output-file = LONGNAME.MAC"}),
       0,
       {{"LONGNAME.MAC", record({"LONGNAME", code("05 05 05 00")}) + record({"AB", code("05 05 05 00")})}}},
      {"the macro named by the first macro, lower case",
       "$MACRO edit_it;END_MACRO;\n",
       {"T.SRC"},
       lines({"Output-file = EDIT_IT.MAC"}),
       0,
       {{"EDIT_IT.MAC", record({"EDIT_IT", code("05 05 05 00")})}}},
  };
}

// Shows a case by its name in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EndToEnd : public ::testing::TestWithParam<Case> {};

// Everything the run reads must be in place before it starts, and the checks must finish while the
// temporary directory still exists.
TEST_P(EndToEnd, PrintsWritesAndExits) {
  const Case& c = GetParam();
  // Comes before any file is touched, because the names below are relative and resolve inside this
  // directory until the end of the body.
  TempDir dir;
  write_file("t.src", c.source);
  // Made for every case, so that those writing to OUT find it and the expected listing can name it
  // unconditionally.
  std::filesystem::create_directory("out");
  const RunResult result = run_quorc(c.params);
  // The banner opens the output of failing runs too, so it is added here and left out of the
  // table.
  EXPECT_EQ(result.out, lines({kBanner}) + c.expected_out);
  EXPECT_EQ(result.status, c.expected_status);
  std::vector<std::string> expected_names = {"out", "t.src"};
  for (const auto& [name, bytes] : c.files) {
    // ASSERT ends the test at a missing file, so the read below never runs without one.
    ASSERT_TRUE(file_exists(name)) << name;
    // Compared as hex so that a mismatch prints legibly; the records contain zero and other
    // unprintable bytes.
    EXPECT_EQ(hex(read_file(name)), hex(bytes)) << name;
    // entries(".") lists the top directory alone. A file such as out/X.BIN is already covered
    // there by the name out, and adding it would make the listings differ.
    if (name.find('/') == std::string::npos) expected_names.push_back(name);
  }
  // Vector equality depends on order, and the files were appended last. Upper case sorts first:
  // out, t.src, DEMO.MAC becomes DEMO.MAC, out, t.src.
  std::sort(expected_names.begin(), expected_names.end());
  // Catches files the case does not list, such as an output file begun by a run that then failed.
  EXPECT_EQ(entries("."), expected_names);
}

// GoogleTest accepts only letters, digits and underscores in a test name and needs each to be
// unique, so the free-text case names must still differ after conversion.
std::string test_name(const ::testing::TestParamInfo<Case>& info) { return test_name_of(info.param.name); }

// ValuesIn copies the elements, so the temporary vector may be passed directly.
INSTANTIATE_TEST_SUITE_P(Sources, EndToEnd, ::testing::ValuesIn(cases()), test_name);

}  // namespace
}  // namespace quorc::test

namespace quorc::test {
namespace {

// The token has 60 characters, of which 44 are quoted. With the 16 characters that open the
// message, up to and including the quote mark, that makes 60 in all.
TEST(Diagnostics, ASyntaxErrorQuotesAtMost44CharactersOfALongToken) {
  TempDir dir;
  const std::string token(60, 'X');
  write_file("t.src", "$MACRO A;\n" + token + ";\n");
  const RunResult result = run_quorc({"t"});
  // No closing quote follows the cut token, unlike the short '123' in the table. The comparison is
  // exact, so a 45th X or a closing quote would fail it.
  const std::string message = "Syntax Error:  '" + std::string(44, 'X');
  EXPECT_EQ(result.out, banner_and({"T.SRC(2, 1): ERROR 1: " + message}));
}

}  // namespace
}  // namespace quorc::test
