// The checks the in-memory fuzzer holds runs to, held to known answers: the
// lines of a source as the compiler counts them, where the compiler places
// the end of a source, and which gnu lines keep their promise.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "driver/version.hpp"
#include "support/memory_promises.hpp"

namespace quorc::test {
namespace {

// A single 0x1A as the last byte of a source is left out of the line lengths. Anywhere before that
// it counts as an ordinary character, so two in a row give one line of length 1.
const std::string kCtrlZ = "\x1a";

struct LineCase {
  std::string source;
  // One entry per line, line end excluded. A line end at the very end of the source opens no
  // further line, so "A\r\n" gives {1}, not {1, 0}.
  std::vector<std::size_t> lengths;
};

TEST(MemoryPromises, CountTheLinesAsTheCompilerReadsThem) {
  // CR, LF and CR LF each end one line, but LF CR is two ends: "A\n\rB" has an empty line in the
  // middle. The case with a NUL passes its length, since the literal would otherwise stop at the
  // NUL.
  const std::vector<LineCase> cases = {
      {"", {}},
      {"A", {1}},
      {"A\r\n", {1}},
      {"A\r\nBC\r\nDEF", {1, 2, 3}},
      {"A\nBC\n", {1, 2}},
      {"A\rBC\r", {1, 2}},
      {"A\r\rB", {1, 0, 1}},
      {"\r\n\r\n", {0, 0}},
      {"A\n\rB", {1, 0, 1}},
      {"AB" + kCtrlZ, {2}},
      {"A\r\n" + kCtrlZ, {1}},
      {"A" + kCtrlZ + "\r\n", {2}},
      {kCtrlZ + kCtrlZ, {1}},
      {std::string("A\0B\r\n", 5), {3}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(source_line_lengths(c.source), c.lengths) << c.source;
}

// A source that ends inside a macro is reported at the first column after
// its last line, which is where the gnu promise lets a place past the lines be.
TEST(MemoryPromises, TheEndOfTheSourceIsTheFirstColumnAfterItsLastLine) {
  const std::vector<std::string> tails = {"", "\r\n", "\n", "\r", "\r\n\r\n", "\n\n", "\r\n  ", "\r\n" + kCtrlZ,
                                         "\r\n{ a comment }\r\n"};
  for (const std::string& tail : tails) {
    const std::string source = "$MACRO A;" + tail;
    const MemoryRun run = run_in_memory(source, true);
    // The expected line is the line count plus one, whether or not the last line is terminated:
    // the tail "\r\n  " makes two lines and so 3:1, while "\r\n" with a Ctrl-Z makes one and so
    // 2:1.
    const std::string end = std::to_string(source_line_lengths(source).size() + 1) + ":1: ";
    EXPECT_TRUE(run.err.starts_with("T.SRC:" + end + "error: the source ends inside the macro A [100]\n")) << tail << run.err;
    EXPECT_EQ(broken_memory_promise(source), "") << tail;
  }
}

struct GnuCase {
  std::string console_line;  // the diagnostic on standard output
  std::string err;
  // True when the checker must answer an empty string, its sign that the promise holds.
  bool kept;
};

TEST(MemoryPromises, HoldTheStreamToTheConsoleAndTheSource) {
  // Two lines: "$MACRO A;" and "\tB".
  const std::string source = "$MACRO A;\r\n\tB\r\n";
  const std::string end = "T.SRC(3, 1): ERROR 100: Premature End of File";
  const std::string excerpt = "     1 | $MACRO A;\n       | ^\n";
  const std::string one = "1 error, 0 warnings\n";
  const std::vector<GnuCase> cases = {
      {end, "T.SRC:3:1: error: the source ends [100]\n" + one, true},
      {end, "T.SRC:3:1: error: the source ends [100]\nT.SRC:1:1: note: it begins here\n" + excerpt + one, true},
      {"T.SRC(1, 10): ERROR 1: Syntax Error:  'X'", "T.SRC:1:10: error: unknown name 'X' [1]\n" + excerpt + one, true},
      {"T.SRC(2, 2): ERROR 1: Syntax Error:  'B'", "T.SRC:2:9: error: unknown name 'B' [1]\n" + one, true},
      {"T.SRC(2, 2): WARNING $MACRO_FILE already defined",
       "T.SRC:2:9: warning: $MACRO_FILE already defined [30]\n0 errors, 1 warning\n", true},
      {"Output-file = A.MAC", "T.SRC:1:1: warning: the label is unused [-Wunused-label]\n0 errors, 1 warning\n", true},
      {end, "", false},
      {end, "T.SRC:3:1: error: the source ends [100]\n", false},
      {end, "T.SRC:3:1: error: the source ends [100]\n1 error, 1 warning\n", false},
      {end, "T.SRC:3:1: error: the source ends [100]\n" + one + one, false},
      {end, "quorc: error: the source ends [100]\n" + one, false},
      {end, "T.SRC:3:1: error: the source ends [101]\n" + one, false},
      {end, "T.SRC:3:1: warning: the source ends [100]\n0 errors, 1 warning\n", false},
      {end, "T.SRC:3:2: error: the source ends [100]\n" + one, false},
      {end, "T.SRC:4:1: error: the source ends [100]\n" + one, false},
      {end, excerpt + "T.SRC:3:1: error: the source ends [100]\n" + one, false},
      {end, "T.SRC:3:1: note: the source ends\n" + one, false},
      {end, "T.SRC:0:1: error: x [100]\n" + one, false},
      {end, "T.SRC:1:0: error: x [100]\n" + one, false},
      {end, "T.SRC:1:11: error: x [100]\n" + one, false},
      {end, "T.SRC:2:11: error: x [100]\n" + one, false},
      {"T.SRC(2, 2): WARNING $MACRO_FILE already defined", "", false},
  };
  for (const GnuCase& c : cases) {
    const std::string out = std::string(kBanner) + "\r\n" + c.console_line + "\r\n";
    // Just the emptiness of the answer is compared, so the checker's complaints can be reworded
    // freely.
    EXPECT_EQ(broken_gnu_promise(source, out, c.err).empty(), c.kept) << c.console_line << " / " << c.err;
  }
}

TEST(MemoryPromises, WantNoStreamWithoutADiagnostic) {
  const std::string out = std::string(kBanner) + "\r\nOutput-file = \r\n";
  EXPECT_EQ(broken_gnu_promise("$MACRO A;\r\nEND_MACRO;\r\n", out, ""), "");
  // This stream is well formed, its place lies inside the source and its summary adds up; it is
  // refused because the console reports no error to match it.
  EXPECT_NE(broken_gnu_promise("$MACRO A;\r\nEND_MACRO;\r\n", out, "T.SRC:1:1: error: x [1]\n1 error, 0 warnings\n"), "");
}

}  // namespace
}  // namespace quorc::test
