// The command line, the debugging mode and the file-name helpers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/command_line.hpp"
#include "driver/file_names.hpp"
#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

constexpr std::string_view kDemo =
    "$MACRO DEMO;\r\nSTART:\r\nCALL SUB;\r\nGOTO START;\r\nSUB:\r\nEND_MACRO;\r\n";

struct CommandCase {
  std::string_view name;
  std::vector<std::string> params;
  std::string expected_out;  // after the banner
  // In this table 2 goes with the usage line or an error line and 0 with the rest, even when a
  // later source still compiles: missing.src followed by T.SRC gives 2 and a DEMO.MAC.
  int expected_status;
  // False does not always mean that nothing was compiled: with -Pout the file goes to the out
  // directory, and only the current directory is checked.
  bool writes_demo;          // DEMO.MAC is left behind
};

// The order of the parameters is part of each case. An error raised before the file name is read
// has no name in front, as "(1, 1)" for -Dxyz t.src, while the same error after it reads "T.SRC(1,
// 1)". The parameter after a valid -D is taken as the macro name, not as a source.
std::vector<CommandCase> command_cases() {
  return {
      {"no parameters print the usage", {}, lines({"FORMAT:  QUORC [filename] [-Ppathname] [-Dpc name]"}), 2, false},
      {"the source name gets .SRC", {"t"}, lines({"Output-file = DEMO.MAC"}), 0, true},
      {"a name ending in a dot gets .SRC", {"t."}, lines({"Output-file = DEMO.MAC"}), 0, true},
      {"a second file name is a second source",
       {"missing.src", "T.SRC"},
       lines({"MISSING.SRC(1, 1): ERROR 101: File NOT Found", "Output-file = DEMO.MAC"}),
       2,
       true},
      {"a missing source", {"NOPE"}, lines({"NOPE.SRC(1, 1): ERROR 101: File NOT Found"}), 2, false},
      {"a name with another extension is used as given", {"T.TXT"}, lines({"T.TXT(1, 1): ERROR 101: File NOT Found"}), 2, false},
      {"only options: the name is just .SRC", {"-Pout"}, lines({".SRC(1, 1): ERROR 101: File NOT Found"}), 2, false},
      {"lower-case -p", {"t.src", "-pout"}, lines({"Output-file = OUT\\DEMO.MAC"}), 0, false},
      {"-P with a trailing backslash", {"t.src", "-Pout\\"}, lines({"Output-file = OUT\\DEMO.MAC"}), 0, false},
      {"a bare -P leaves the directory empty", {"-P", "t.src"}, lines({"Output-file = DEMO.MAC"}), 0, true},
      {"-D stops where the named macro's code reaches the address",
       {"t.src", "-D5", "demo"},
       lines({"Finding Run-time error in macro DEMO...", "T.SRC(2, 1): ERROR 200: Runtime Error Found"}),
       2,
       false},
      {"-D address inside a later statement",
       {"-d$A", "Demo", "t.src"},
       lines({"Finding Run-time error in macro DEMO...", "T.SRC(5, 1): ERROR 200: Runtime Error Found"}),
       2,
       false},
      {"-D address where a statement starts",
       {"-D8", "DEMO", "t.src"},
       lines({"Finding Run-time error in macro DEMO...", "T.SRC(4, 1): ERROR 200: Runtime Error Found"}),
       2,
       false},
      {"-D address past the last statement's start: nothing found, nothing written",
       {"-D12", "DEMO", "t.src"},
       lines({"Finding Run-time error in macro DEMO..."}),
       0,
       false},
      {"-D-1 is no code address", {"-D-1", "DEMO", "t.src"}, lines({"(1, 1): ERROR 103: Invalid Debugging PC"}), 2, false},
      {"-D past the largest code address", {"t.src", "-D65541", "DEMO"}, lines({"T.SRC(1, 1): ERROR 103: Invalid Debugging PC"}), 2, false},
      {"-D at the largest code address", {"-D32510", "DEMO", "t.src"}, lines({"Finding Run-time error in macro DEMO..."}), 0, false},
      {"-D for a macro the source does not have", {"-D5", "OTHER", "t.src"}, lines({"Finding Run-time error in macro OTHER..."}), 0, false},
      {"-D keeps eight characters of the name",
       {"-D100", "verylongname", "t.src"},
       lines({"Finding Run-time error in macro VERYLONG..."}),
       0,
       false},
      {"-D without a name", {"t.src", "-D100"}, lines({"T.SRC(1, 1): ERROR 104: Macro name needed for debugging"}), 2, false},
      {"an invalid -D before the file name", {"-Dxyz", "t.src"}, lines({"(1, 1): ERROR 103: Invalid Debugging PC"}), 2, false},
      {"a bare -D", {"t.src", "-D"}, lines({"T.SRC(1, 1): ERROR 103: Invalid Debugging PC"}), 2, false},
      {"the announcement shows even after error 103",
       {"t.src", "-D12x", "-D5", "demo"},
       lines({"T.SRC(1, 1): ERROR 103: Invalid Debugging PC", "Finding Run-time error in macro DEMO..."}),
       2,
       false},
  };
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase; a failure then shows the case name instead of the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// The parameterised tests register as Runs/CommandLine, which keeps them apart from the plain TEST
// cases below that use the same suite name.
class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, PrintsAndExits) {
  const CommandCase& c = GetParam();
  TempDir dir;
  write_file("t.src", kDemo);
  // The -Pout rows expect success, so their target directory must exist before the run. It is
  // lower case although the console prints OUT.
  std::filesystem::create_directory("out");
  const RunResult result = run_quorc(c.params);
  EXPECT_EQ(result.out, lines({kBanner}) + c.expected_out);
  EXPECT_EQ(result.status, c.expected_status);
  EXPECT_EQ(file_exists("DEMO.MAC"), c.writes_demo);
}

// gtest rejects duplicate parameter names, so two rows must still differ after this conversion.
std::string command_test_name(const ::testing::TestParamInfo<CommandCase>& info) { return test_name_of(info.param.name); }

INSTANTIATE_TEST_SUITE_P(Runs, CommandLine, ::testing::ValuesIn(command_cases()), command_test_name);

TEST(CommandLine, OtherMacrosCompileUnwatchedInDebuggingMode) {
  TempDir dir;
  write_file("t.src", "$MACRO A;\nGOTO X; X: GOTO X;\nEND_MACRO;\n$MACRO B;\nEND_MACRO;\n");
  const RunResult result = run_quorc({"t", "-D5", "B"});
  EXPECT_EQ(result.out, banner_and({"Finding Run-time error in macro B...", "T.SRC(5, 1): ERROR 200: Runtime Error Found"}));
  EXPECT_EQ(result.status, 2);
  // Neither macro may leave a compiled file, not even A, which is not the one being debugged.
  EXPECT_EQ(entries("."), std::vector<std::string>{"t.src"});
}

TEST(CommandLine, DebuggingAnswersPastLine65535) {
  TempDir dir;
  write_file("t.src", std::string(70000, '\n') + std::string(kDemo));
  const RunResult result = run_quorc({"t", "-D5", "DEMO"});
  EXPECT_EQ(result.out, banner_and({"Finding Run-time error in macro DEMO...", "T.SRC(70002, 1): ERROR 200: Runtime Error Found"}));
  EXPECT_EQ(result.status, 2);
}

TEST(CommandLine, AFileNameIsOpenedIgnoringCase) {
  TempDir dir;
  std::filesystem::create_directory("Src");
  write_file("Src/demo.Src", kDemo);
  // Directory, base name and extension all differ in case from those on disk, and the backslash
  // has to work as a separator. The result still lands in the current directory, not beside the
  // source.
  const RunResult result = run_quorc({"src\\DEMO"});
  EXPECT_EQ(result.out, banner_and({"Output-file = DEMO.MAC"}));
  EXPECT_TRUE(file_exists("DEMO.MAC"));
}

TEST(CommandLine, ASecondRunReplacesTheFileAndItsCaseVariant) {
  TempDir dir;
  write_file("t.src", kDemo);
  write_file("demo.mac", "stale contents that are longer than one record of this macro");
  ASSERT_EQ(run_quorc({"t"}).status, 0);
  // The first run meets the stale file, the second one its own output; both must succeed.
  ASSERT_EQ(run_quorc({"t"}).status, 0);
  EXPECT_EQ(entries("."), (std::vector<std::string>{"demo.mac", "t.src"}));
  // The stale text is 60 bytes long, so a size of 32 shows that the old contents were neither
  // partly kept nor appended to.
  EXPECT_EQ(read_file("demo.mac").size(), 17u + 15u);
}

struct DebugPcCase {
  std::string_view text;
  // Empty when the text is rejected, which is distinct from the valid address 0.
  std::optional<std::uint16_t> pc;
};

TEST(CommandLine, DebugAddressForms) {
  // Leading blanks and one sign are accepted, trailing characters are not, even a blank. The limit
  // is 32510, or $7EFE, in both notations. The large values catch wrapping: 70000 would become
  // 4464 in 16 bits, and $100000000 would become 0 in 32 bits.
  const DebugPcCase cases[] = {
      {"", std::nullopt},       {"XYZ", std::nullopt},    {"12X", std::nullopt},
      {"$", std::nullopt},      {"-", std::nullopt},      {"1 ", std::nullopt},
      {"$1F", 31},              {"$1f", 31},              {"100", 100},
      {"  +7", 7},              {"-1", std::nullopt},     {"70000", std::nullopt},
      {"65541", std::nullopt},  {"32510", 32510},         {"32511", std::nullopt},
      {"$7EFE", 32510},         {"$7EFF", std::nullopt},  {"-0", 0},
      {"2147483647", std::nullopt}, {"2147483648", std::nullopt}, {"$FFFFFFFF", std::nullopt},
      {"$100000000", std::nullopt}, {"-$10", std::nullopt}, {"0005", 5},
      {"+-1", std::nullopt},    {"$-1", std::nullopt},    {" $ 1", std::nullopt},
  };
  for (const DebugPcCase& c : cases) {
    // The quotes make blanks in the failing text visible, as in '1 '.
    EXPECT_EQ(parse_debug_pc(c.text), c.pc) << "'" << c.text << "'";
  }
}

struct PathCase {
  std::string_view path;
  std::string_view dir;
  std::string_view ext;
  // The path without its extension and without the dot before it.
  std::string_view dir_and_name;
};

TEST(FileNames, SplitIntoDirectoryBaseAndExtension) {
  // The directory keeps its closing backslash, slash or colon, and a dot inside it does not count,
  // as in A.B\C. The base name ends at the first dot after the directory, so X..MAC splits into X
  // and .MAC.
  const PathCase cases[] = {
      {"TEST", "", "", "TEST"},
      {"TEST.", "", "", "TEST"},
      {"TEST.SRC", "", "SRC", "TEST"},
      {"A.B\\C", "A.B\\", "", "A.B\\C"},
      {"C:MYMACS", "C:", "", "C:MYMACS"},
      {"C:\\MACROS\\MYMACS.MAC", "C:\\MACROS\\", "MAC", "C:\\MACROS\\MYMACS"},
      {"/tmp/x.y/NAME.TXT", "/tmp/x.y/", "TXT", "/tmp/x.y/NAME"},
      {"VERYLONGNAME.SOURCE", "", "SOURCE", "VERYLONGNAME"},
      {"X..MAC", "", ".MAC", "X"},
      {".SRC", "", "SRC", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(dir_of(c.path), c.dir) << c.path;
    EXPECT_EQ(ext_of(c.path), c.ext) << c.path;
    EXPECT_EQ(dir_and_name(c.path), c.dir_and_name) << c.path;
  }
}

TEST(FileNames, NoPartIsCut) {
  // With 300 characters the directory exceeds what a one-byte length can hold, and the base and
  // extension are far longer than eight and three characters.
  const std::string dir = std::string(300, 'D') + "\\";
  const std::string base(100, 'B');
  EXPECT_EQ(dir_of(dir + base + ".EXTENSION"), dir);
  EXPECT_EQ(ext_of(dir + base + ".EXTENSION"), "EXTENSION");
  EXPECT_EQ(dir_and_name(dir + base + ".EXTENSION"), dir + base);
  EXPECT_EQ(with_backslash(dir + base), dir + base + "\\");
}

// Trailing blanks go first, then a backslash is added unless the rest is empty or already ends in
// a backslash, slash or colon. So "OUT   " becomes OUT\, but three blanks become an empty string
// and not the root directory.
TEST(FileNames, WithBackslash) {
  EXPECT_EQ(with_backslash("C:"), "C:");
  EXPECT_EQ(with_backslash("\\MACROS"), "\\MACROS\\");
  EXPECT_EQ(with_backslash("\\MACROS\\"), "\\MACROS\\");
  EXPECT_EQ(with_backslash("/tmp/out/"), "/tmp/out/");
  EXPECT_EQ(with_backslash("OUT   "), "OUT\\");
  EXPECT_EQ(with_backslash(""), "");
  EXPECT_EQ(with_backslash("   "), "");
  // Only spaces are trimmed: the tab stops it, and the space before the tab stays.
  EXPECT_EQ(trim_trailing_blanks("A \t "), "A \t");
}

}  // namespace
}  // namespace quorc::test
