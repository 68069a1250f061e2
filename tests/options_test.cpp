// The long options: --help, --version, unknown options, and the diagnostics
// for editors and build tools that --diagnostics=gnu adds on standard error.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/version.hpp"
#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

constexpr std::string_view kGood = "$MACRO DEMO;\nEND_MACRO;\n";

struct TwoStreams {
  int status = -1;
  std::string out;
  std::string err;
};

// A run whose standard error is caught as well; `terminal` has the run take
// its console for a terminal.
TwoStreams run_with_err(const std::vector<std::string>& params, bool terminal = false) {
  std::ostringstream out;
  std::ostringstream err;
  RunOptions options;
  options.err = &err;
  options.console_is_terminal = terminal;
  TwoStreams result;
  result.status = run_compiler(params, out, options);
  result.out = out.str();
  result.err = err.str();
  return result;
}

TEST(Options, HelpShowsTheUsageAndExitsZeroWithoutCompiling) {
  TempDir dir;
  write_file("t.src", kGood);
  for (const std::string_view help : {"--help", "--HELP", "-h", "-H"}) {
    const RunResult result = run_quorc({"t.src", std::string(help)});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with(lines({"FORMAT:  QUORC [filename] [-Ppathname] [-Dpc name]"}))) << result.out;
    EXPECT_NE(result.out.find("--diagnostics=gnu"), std::string::npos);
    EXPECT_NE(result.out.find("./-name"), std::string::npos);
    EXPECT_EQ(result.out.find(kBanner), std::string::npos);
  }
  EXPECT_FALSE(file_exists("DEMO.MAC"));
}

TEST(Options, VersionIsTheProjectVersion) {
  const RunResult result = run_quorc({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, lines({"quorc 3.01"}));
  EXPECT_EQ(std::string(kBanner), "Quorvex Macro Language Compiler V" + std::string(kVersion) + "b");
}

struct UnknownCase {
  std::vector<std::string> params;
  std::string_view option;
  std::string_view suggestion = {};  // the known option it is taken for a slip of
};

TEST(Options, AnUnknownOptionIsAUsageErrorNotAFileName) {
  TempDir dir;
  write_file("t.src", kGood);
  const UnknownCase cases[] = {
      {{"-X"}, "-X"},
      {{"t.src", "-q"}, "-q"},
      {{"-"}, "-"},
      {{"--diagnostics=dos", "t.src"}, "--diagnostics=dos", "--diagnostics=gnu"},
      {{"--diagnostics=clang"}, "--diagnostics=clang", "--diagnostics=gnu"},
      {{"--diagnostic=gnu"}, "--diagnostic=gnu", "--diagnostics=gnu"},
      {{"--helpme"}, "--helpme", "--help"},
      {{"--HLEP"}, "--HLEP", "--help"},
      {{"-version"}, "-version", "--version"},
      {{"--verbose"}, "--verbose"},
      {{"-Dxyz", "-name"}, "-name"},  // an invalid address takes no macro name
      {{"-x", "--help"}, "-x"},       // the first request counts
  };
  for (const UnknownCase& c : cases) {
    const RunResult result = run_quorc(c.params);
    const std::string option(c.option);
    const std::string hint = c.suggestion.empty()
                                 ? "a file whose name starts with '-' is given as ./" + option
                                 : "did you mean " + std::string(c.suggestion) + "?";
    EXPECT_EQ(result.out, banner_and({"Unknown option '" + option + "': " + hint})) << option;
    EXPECT_EQ(result.status, 2);
  }
  EXPECT_FALSE(file_exists("DEMO.MAC"));
}

TEST(Options, TheNameAfterADebugAddressMayStartWithADash) {
  TempDir dir;
  write_file("t.src", kGood);
  const RunResult result = run_quorc({"t.src", "-D5", "-odd"});
  EXPECT_EQ(result.out, banner_and({"Finding Run-time error in macro -ODD..."}));
  EXPECT_EQ(result.status, 0);
}

TEST(Options, AFileWhoseNameStartsWithADashIsGivenWithItsDirectory) {
  TempDir dir;
  write_file("-t.src", kGood);
  const RunResult result = run_quorc({"./-t"});
  EXPECT_EQ(result.out, banner_and({"Output-file = DEMO.MAC"}));
  EXPECT_EQ(result.status, 0);
}

struct GnuCase {
  std::string_view source;
  std::vector<std::string> params;
  std::string expected_err;
  int expected_status;
};

TEST(Options, GnuDiagnosticsNameTheFileAsOnDisk) {
  const GnuCase cases[] = {
      {"$MACRO X;\n  FOO;\nEND_MACRO;\n", {"SUB\\LOWER", "--diagnostics=gnu"},
       "sub/lower.src:2:3: error: unknown name 'FOO' [1]\n"
       "     2 |   FOO;\n"
       "       |   ^~~\n"
       "1 error, 0 warnings\n", 2},
      {"$MACRO_FILE A\n$MACRO_FILE B\n$MACRO X;\nEND_MACRO;\n", {"--DIAGNOSTICS=GNU", "sub/lower.src"},
       "sub/lower.src:2:13: warning: $MACRO_FILE already defined [30]\n"
       "     2 | $MACRO_FILE B\n"
       "       |             ^\n"
       "0 errors, 1 warning\n", 0},
      {"", {"missing", "--diagnostics=gnu"}, "missing.SRC:1:1: error: cannot open the source missing.SRC: No such file or directory [101]\n1 error, 0 warnings\n", 2},
      {"", {"--diagnostics=gnu", "-Dxyz", "sub/lower"}, "quorc: error: Invalid Debugging PC [103]\n1 error, 0 warnings\n", 2},
      // The whole command line is read before anything is reported.
      {"", {"-Dxyz", "sub/lower", "--diagnostics=gnu"}, "quorc: error: Invalid Debugging PC [103]\n1 error, 0 warnings\n", 2},
      {"$MACRO X;\n  FOO;\nEND_MACRO;\n", {"sub/lower"}, "", 2},
  };
  for (const GnuCase& c : cases) {
    TempDir dir;
    std::filesystem::create_directory("sub");
    if (!c.source.empty()) write_file("sub/lower.src", c.source);
    const TwoStreams gnu = run_with_err(c.params);
    EXPECT_EQ(gnu.err, c.expected_err);
    EXPECT_EQ(gnu.status, c.expected_status);
    // The console says the same as without the option.
    std::vector<std::string> plain_params;
    for (const std::string& p : c.params) {
      if (!p.starts_with("--")) plain_params.push_back(p);
    }
    EXPECT_EQ(gnu.out, run_with_err(plain_params).out);
  }
}

// A file name with control bytes in it, here an escape sequence that would
// turn a terminal red and a bell: the gnu stream shows every control byte
// as \xNN, the console its bytes as ever, except that an ESC byte does not
// reach a terminal raw.
TEST(Options, ControlBytesOfANameAreEscapedOnTheGnuStreamAndEscOnATerminal) {
  TempDir dir;
  const std::string name = "a\x1b[31m\x07";
  write_file(name + ".src", "$MACRO X;\n  FOO;\nEND_MACRO;\n");
  const std::string message = "(2, 3): ERROR 1: Syntax Error:  'FOO'";
  const TwoStreams plain = run_with_err({name, "--diagnostics=gnu"});
  EXPECT_EQ(plain.err, "a\\x1B[31m\\x07.src:2:3: error: unknown name 'FOO' [1]\n     2 |   FOO;\n       |   ^~~\n"
                       "1 error, 0 warnings\n");
  EXPECT_EQ(plain.out, banner_and({"A\x1b[31M\x07.SRC" + message}));
  const TwoStreams terminal = run_with_err({name, "--diagnostics=gnu"}, true);
  EXPECT_EQ(terminal.err, plain.err);
  EXPECT_EQ(terminal.out, banner_and({"A\\x1B[31M\x07.SRC" + message}));
  EXPECT_EQ(terminal.status, 2);
}

}  // namespace
}  // namespace quorc::test
