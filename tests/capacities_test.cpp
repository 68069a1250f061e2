// Every fixed capacity of a macro, from both sides: at the limit the macro
// compiles and its record is written; one past it the run reports the one
// error, exits with 2 and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mac/record.hpp"
#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

struct Case {
  std::string_view name;
  std::string source;         // written to t.src; its macro is BIG
  int expected_status;
  std::string expected_line;  // the line after the banner
  // The record written to BIG.MAC when the status is 0: the length of its
  // code, and hex bytes the code starts and ends with.
  std::size_t code_length = 0;
  std::string code_head = {};
  std::string code_tail = {};
};

// The macro BIG with these statements before its END_MACRO.
std::string macro(std::string_view body) { return "$MACRO BIG;\n" + std::string(body) + "END_MACRO;\n"; }

// `labels` label definitions, one a line, then the statements.
std::string labels_then(int labels, std::string_view statements) {
  std::string body;
  for (int i = 1; i <= labels; ++i) body += "L" + std::to_string(i) + ":\n";
  return macro(body + std::string(statements));
}

// `count` real variables declared one a line.
std::string variables(int count) {
  std::string body;
  for (int i = 1; i <= count; ++i) body += "DEF_REAL(V" + std::to_string(i) + ");\n";
  return macro(body);
}

// `depth` IF blocks, each inside the one before.
std::string nested_ifs(std::size_t depth) { return macro(repeated("IF 1 THEN\n", depth) + repeated("END;\n", depth)); }

// I := 1 inside the opening lines, which start on line 4, each "(" of them
// closed after the 1.
std::string nested_value(std::string_view opening_lines) {
  const auto depth = static_cast<std::size_t>(std::count(opening_lines.begin(), opening_lines.end(), '('));
  return macro("DEF_INT(I);\nI :=\n" + std::string(opening_lines) + "1" + std::string(depth, ')') + ";\n");
}

// `depth` openers, one a line.
std::string nested_value(std::string_view opener, std::size_t depth) {
  return nested_value(repeated(std::string(opener) + "\n", depth));
}

// Statements whose code is `bytes` bytes long: one-byte RET commands, fifty
// a line from line 2 on.
std::string code_of(int bytes) {
  std::string body;
  for (int i = 1; i <= bytes; ++i) body += i % 50 == 0 || i == bytes ? "RET;\n" : "RET;";
  return macro(body);
}

// An assignment to the integer whose 20-character name starts a word of
// `length` characters standing alone on line 3.
std::string word_of(std::size_t length) {
  const std::string name = "ABCDEFGHIJKLMNOPQRST";
  return macro("DEF_INT(" + name + ");\n" + name + std::string(length - name.size(), 'X') + "\n:= 1;\n");
}

// A string literal of `length` characters of text standing alone on line 4.
std::string literal_of(std::size_t length) {
  return macro("DEF_STR(S);\nS :=\n'" + std::string(length, 'q') + "'\n;\n");
}

constexpr std::string_view kEnd = "05 05 05 00";

std::vector<Case> cases() {
  const std::string two_hundred_parens = repeated("(", 200) + "1" + repeated(")", 200);
  return {
      {"500 labels", labels_then(500, ""), 0, "Output-file = BIG.MAC", 9},
      {"501 labels", labels_then(501, ""), 2, "T.SRC(502, 1): ERROR 6: To many labels"},
      {"the 501st label named by a reference", labels_then(500, "GOTO L501;\n"), 2,
       "T.SRC(502, 6): ERROR 6: To many labels"},
      {"500 labels and 2000 references", labels_then(500, repeated("GOTO L1;\n", 2000)), 0, "Output-file = BIG.MAC",
       5 + 2000 * 3 + 4, "00 00 00 00 AA 08 05 00 08 05 00", "08 05 00 05 05 05 00"},
      {"2001 references", labels_then(1, repeated("GOTO L1;\n", 2001)), 2,
       "T.SRC(2003, 1): ERROR 34: Too many label references in one macro"},

      // The table's 200 entries run out before any type reaches the 255
      // slots its one-byte number allows.
      {"200 variables", variables(200), 0, "Output-file = BIG.MAC", 9, "00 00 C8 00 AA"},
      {"201 variables", variables(201), 2, "T.SRC(202, 10): ERROR 17: Out of variables"},
      {"201 variables of several types",
       macro(repeated("DEF_INT(I);\n", 100) + repeated("DEF_STR(S);\n", 50) + repeated("DEF_CHAR(C);\n", 50) +
             "DEF_REAL(R);\n"),
       2, "T.SRC(202, 10): ERROR 17: Out of variables"},

      {"50 nested blocks", nested_ifs(50), 0, "Output-file = BIG.MAC", 5 + 50 * 5 + 4},
      {"51 nested blocks", nested_ifs(51), 2, "T.SRC(52, 1): ERROR 35: Blocks nested more than 50 deep"},

      {"200 nested parentheses", nested_value("(", 200), 0, "Output-file = BIG.MAC", 13,
       "00 01 00 00 AA E4 01 02 01"},
      {"201 nested parentheses", nested_value("(", 201), 2,
       "T.SRC(204, 1): ERROR 36: Expression nested too deeply"},
      {"200 nested function calls", nested_value("NOT(", 200), 0, "Output-file = BIG.MAC", 5 + 2 + 200 + 2 + 4,
       "00 01 00 00 AA E4 01 41 41", "41 41 02 01 " + std::string(kEnd)},
      {"201 nested function calls", nested_value("NOT(", 201), 2,
       "T.SRC(204, 4): ERROR 36: Expression nested too deeply"},
      {"parentheses and calls count together to 200", nested_value("(NOT(", 100), 0, "Output-file = BIG.MAC",
       5 + 2 + 100 + 2 + 4},
      {"parentheses and calls count together past 200", nested_value(repeated("(NOT(\n", 100) + "(\n"), 2,
       "T.SRC(104, 1): ERROR 36: Expression nested too deeply"},
      // An operator's right operand and a minus sign add stack frames to
      // every level: the deepest the bound allows.
      {"200 levels of negated calls in right operands", nested_value("0 + -NOT(", 200), 0, "Output-file = BIG.MAC",
       5 + 2 + 200 * 10 + 2 + 4, "00 01 00 00 AA E4 00 E4 00", "41 E6 FF FF FF FF 16 14 02 01 " + std::string(kEnd)},
      {"the levels of one nesting end with it", macro("DEF_INT(I);\nI := " + two_hundred_parens + " +\n" +
                                                       two_hundred_parens + ";\n"),
       0, "Output-file = BIG.MAC", 16, "00 01 00 00 AA E4 01 E4 01 14 02 01"},
      {"a command's own parenthesis is no level of its argument",
       macro("GOTO_LINE(\n" + repeated("(\n", 200) + "1" + repeated(")", 201) + ";\n"), 0, "Output-file = BIG.MAC",
       13, "00 00 00 00 AA E4 01 F0 04"},

      {"code of 32,510 bytes", code_of(32510 - 9), 0, "Output-file = BIG.MAC", 32510, "00 00 00 00 AA 07 07",
       "07 07 " + std::string(kEnd)},
      {"code of 32,511 bytes", code_of(32511 - 9), 2, "T.SRC(653, 10): ERROR 29: Out of Memory for Compiler"},

      // A word keeps its first 255 characters and drops the rest, so a colon
      // as its 256th character no longer makes it a label.
      {"a word of 255 characters", word_of(255), 0, "Output-file = BIG.MAC", 13, "00 01 00 00 AA E4 01 02 01"},
      {"a word of 300 characters", word_of(300), 0, "Output-file = BIG.MAC", 13, "00 01 00 00 AA E4 01 02 01"},
      {"a colon as the 256th character of a word is dropped", macro(std::string(255, 'L') + ":\n"), 2,
       "T.SRC(2, 1): ERROR 1: Syntax Error:  '" + std::string(44, 'L')},
      {"a string literal of 251 characters", literal_of(251), 0, "Output-file = BIG.MAC", 5 + 2 + 251 + 2 + 4,
       "01 00 00 00 AA E7 FB " + hex(std::string(251, 'q')) + " 04 01"},
      {"a string literal of 252 characters", literal_of(252), 2, "T.SRC(4, 1): ERROR 31: String Constant to long"},
  };
}

// Shows a case by its name in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Capacities : public ::testing::TestWithParam<Case> {};

TEST_P(Capacities, CompileAtTheLimitAndFailOnePast) {
  const Case& c = GetParam();
  TempDir dir;
  write_file("t.src", c.source);
  const RunResult result = run_quorc({"T.SRC"});
  EXPECT_EQ(result.out, banner_and({c.expected_line}));
  EXPECT_EQ(result.status, c.expected_status);
  if (c.expected_status != 0) {
    EXPECT_EQ(entries("."), std::vector<std::string>{"t.src"});
    return;
  }
  ASSERT_TRUE(file_exists("BIG.MAC"));
  const std::string bytes = read_file("BIG.MAC");
  const mac::DecodedFile file = mac::decode_records(bytes_of(bytes));
  ASSERT_FALSE(file.malformed);
  ASSERT_EQ(file.records.size(), 1u);
  EXPECT_EQ(file.records[0].head.code_length, c.code_length);
  const std::string code = hex(file.records[0].code);
  EXPECT_TRUE(code.starts_with(c.code_head)) << code.substr(0, 100);
  EXPECT_TRUE(code.ends_with(c.code_tail)) << code.substr(code.size() - std::min<std::size_t>(code.size(), 100));
}

std::string test_name(const ::testing::TestParamInfo<Case>& info) { return test_name_of(info.param.name); }

INSTANTIATE_TEST_SUITE_P(Macros, Capacities, ::testing::ValuesIn(cases()), test_name);

}  // namespace
}  // namespace quorc::test
