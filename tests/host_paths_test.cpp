// Paths as the host has them: no part of a file name is cut to DOS lengths,
// so the compiler never opens or writes another file than the one named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

namespace fs = std::filesystem;

TEST(HostPaths, ALongBaseNameIsNotCutWhenSrcIsAdded) {
  TempDir dir;
  write_file("my_editor_tools.src", "$MACRO TOOLS;END_MACRO;\n");
  write_file("my_edito.src", "$MACRO WRONG;END_MACRO;\n");
  const RunResult result = run_quorc({"my_editor_tools"});
  EXPECT_EQ(result.out, banner_and({"Output-file = TOOLS.MAC"}));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(file_exists("TOOLS.MAC"));
  EXPECT_FALSE(file_exists("WRONG.MAC"));
}

TEST(HostPaths, ASourcePathLongerThan80CharactersOpens) {
  TempDir dir;
  const std::string folder = "sources_of_the_editor_macros_kept_for_the_whole_team_" + std::string(30, 'x');
  fs::create_directory(folder);
  write_file(folder + "/t.src", "$MACRO A;END_MACRO;\n");
  const std::string name = folder + "/t.src";
  ASSERT_GT(name.size(), 80u);
  const RunResult result = run_quorc({name});
  EXPECT_EQ(result.out, banner_and({"Output-file = A.MAC"}));
  EXPECT_EQ(read_file("A.MAC"), record({"A", kEmptyMacroCode}));
}

TEST(HostPaths, LongOutputDirectoryAndMacroFileNamesAreWrittenWhole) {
  TempDir dir;
  const std::string out_dir(46, 'o');
  const std::string long_name(60, 'm');
  const std::string upper_dir(46, 'O');
  const std::string upper_name(60, 'M');
  fs::create_directory(out_dir);
  write_file("t.src", "$MACRO_FILE " + long_name + "\n$MACRO A;END_MACRO;\n");
  const RunResult result = run_quorc({"t", "-P" + out_dir});
  const std::string output = upper_dir + "\\" + upper_name + ".MAC";
  ASSERT_GT(output.size(), 80u);
  EXPECT_EQ(result.out, banner_and({"Output-file = " + output}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(entries(out_dir), std::vector<std::string>{upper_name + ".MAC"});
  EXPECT_EQ(read_file(out_dir + "/" + upper_name + ".MAC"), record({"A", kEmptyMacroCode}));
}

TEST(HostPaths, ADiagnosticForALongSourceNameIsNotCut) {
  TempDir dir;
  const std::string folder(90, 'f');
  fs::create_directory(folder);
  write_file(folder + "/t.src", "$MACRO A;\nthis_statement_is_no_statement_the_compiler_knows;\nEND_MACRO;\n");
  const RunResult result = run_quorc({folder + "/t.src"});
  const std::string name = std::string(90, 'F') + "/T.SRC";
  // The message keeps its own cut at 60 characters; the line is not cut.
  EXPECT_EQ(result.out, banner_and({name + "(2, 1): ERROR 1: Syntax Error:  'THIS_STATEMENT_IS_NO_STATEMENT_THE_COMPILER_"}));
  EXPECT_EQ(result.status, 2);
}

// Each case names files that differ only in case; the run must pick the one
// the user wrote, then the upper-case one, then the variant with the most
// bytes as written, then the first in byte order.
struct ExactNameCase {
  std::string_view name;
  std::vector<std::string> sources;  // the N-th holds the macro FROM_N
  std::vector<std::string> params;
  std::string_view compiled;         // the macro that was compiled
};

TEST(HostPaths, TheNameAsWrittenWinsOverItsCaseVariants) {
  const ExactNameCase cases[] = {
      {"exact lower", {"Tools.src", "tools.src", "TOOLS.SRC"}, {"tools.src"}, "FROM_1"},
      {"exact mixed", {"Tools.src", "tools.src", "TOOLS.SRC"}, {"Tools.src"}, "FROM_0"},
      {"exact upper", {"Tools.src", "tools.src", "TOOLS.SRC"}, {"TOOLS.SRC"}, "FROM_2"},
      {"upper before other variants", {"Tools.src", "tools.src", "TOOLS.SRC"}, {"tOOLS.src"}, "FROM_2"},
      {"most bytes as written", {"Tools.src", "tools.src"}, {"tOOLS.src"}, "FROM_1"},
      {"first in byte order among equals", {"toOls.src", "tOols.src"}, {"tools.src"}, "FROM_1"},
      {"the added .SRC is matched ignoring case", {"Tools.src", "tools.src"}, {"tools"}, "FROM_1"},
  };
  for (const ExactNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (std::size_t i = 0; i < c.sources.size(); ++i) {
      write_file(c.sources[i], "$MACRO_FILE OUT\n$MACRO FROM_" + std::to_string(i) + ";END_MACRO;\n");
    }
    ASSERT_EQ(run_quorc(c.params).status, 0);
    EXPECT_EQ(read_file("OUT.MAC"), record({c.compiled, kEmptyMacroCode}));
  }
}

TEST(HostPaths, TheOutputDirectoryAndMacroFileAsWrittenWin) {
  TempDir dir;
  fs::create_directory("build");
  fs::create_directory("Build");
  write_file("build/lib.mac", "old");
  write_file("build/LIB.MAC", "old");
  write_file("t.src", "$MACRO_FILE lib.mac\n$MACRO A;END_MACRO;\n");
  const RunResult result = run_quorc({"t", "-Pbuild"});
  EXPECT_EQ(result.out, banner_and({"Output-file = BUILD\\LIB.MAC"}));
  EXPECT_EQ(read_file("build/lib.mac"), record({"A", kEmptyMacroCode}));
  EXPECT_EQ(read_file("build/LIB.MAC"), "old");
  EXPECT_EQ(entries("Build"), std::vector<std::string>{});
}

TEST(HostPaths, ADirectoryIsListedAtMostOncePerRun) {
  TempDir dir;
  std::string source;
  for (int i = 0; i < 2000; ++i) source += "$MACRO M" + std::to_string(i) + ";END_MACRO;\n";
  write_file("t.src", source);
  int listings = 0;
  RunOptions options;
  options.file_hook.before = [&listings](io::FileOp op, std::string_view) -> io::Status {
    if (op == io::FileOp::list) ++listings;
    return 0;
  };
  // The source is named as it is spelled, so only the new output needs a listing.
  const RunResult result = run_quorc({"t.src"}, options);
  EXPECT_EQ(result.out, banner_and({"Output-file = M0.MAC"}));
  EXPECT_EQ(listings, 1);
}

}  // namespace
}  // namespace quorc::test
