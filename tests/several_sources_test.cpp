// Several sources on one command line: each is compiled as a run of its own
// would be, side by side, and the console shows the banner once and then each
// source's lines in the order of the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

struct SourceFile {
  std::string name;
  std::string text;
};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome run_with(const std::vector<std::string>& params, unsigned side_by_side = 0) {
  std::ostringstream err;
  RunOptions options;
  options.err = &err;
  options.side_by_side = side_by_side;
  std::ostringstream out;
  Outcome outcome;
  outcome.status = run_compiler_checked(params, out, options);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// What each source gives when it is compiled on its own in a fresh
// directory: its console after the banner, its standard error, and the
// compiled files it leaves.
struct AloneResult {
  std::string lines;
  std::string err;
  std::vector<std::pair<std::string, std::string>> files;
};

AloneResult compile_alone(const SourceFile& source, const std::vector<std::string>& options) {
  TempDir dir;
  std::filesystem::create_directory("out");
  if (!source.text.empty()) write_file(source.name, source.text);
  std::vector<std::string> params = options;
  params.push_back(source.name);
  const Outcome outcome = run_with(params);
  AloneResult result{outcome.out.substr(lines({kBanner}).size()), outcome.err, {}};
  for (const std::string& name : entries(".")) {
    if (name != source.name && name != "out") result.files.emplace_back(name, read_file(name));
  }
  for (const std::string& name : entries("out")) result.files.emplace_back("out/" + name, read_file("out/" + name));
  return result;
}

constexpr std::string_view kWordCount = "$MACRO WORDCNT;\r\nDEF_INT(N);\r\nN := 1;\r\nEND_MACRO;\r\n";
constexpr std::string_view kTrim = "$MACRO_FILE TRIMS;\r\n$MACRO TRIM;\r\nEND_MACRO;\r\n$MACRO TRIM2;\r\nEND_MACRO;\r\n";
constexpr std::string_view kDelEol = "$MACRO DELEOL;\r\nDEL_LINE;\r\nEND_MACRO;\r\n";
constexpr std::string_view kBroken = "$MACRO BROKEN;\r\n  FOO;\r\nEND_MACRO;\r\n";
constexpr std::string_view kWarns = "$MACRO_FILE W1\r\n$MACRO_FILE W2\r\n$MACRO WARNS;\r\nEND_MACRO;\r\n";

// A source of `macros` macros, each with a variable never read and a name
// that a later one has again: a long warning stream, written as the compile
// goes.
std::string warning_source(std::string_view prefix, int macros) {
  std::string source;
  for (int macro = 0; macro < macros; ++macro) {
    source += "$MACRO " + std::string(prefix) + std::to_string(macro % 300) + ";\r\nDEF_INT(N);\r\nEND_MACRO;\r\n";
  }
  return source;
}

struct SeveralCase {
  std::string_view name;
  std::vector<SourceFile> sources;
  std::vector<std::string> options;  // before the file names
  int expected_status;
};

std::vector<SeveralCase> several_cases() {
  return {
      {"three sources give three files and the console of three runs",
       {{"WORDCNT.SRC", std::string(kWordCount)}, {"TRIM.SRC", std::string(kTrim)}, {"DELEOL.SRC", std::string(kDelEol)}},
       {},
       0},
      {"one failing source among three fails the run and leaves the other two files",
       {{"WORDCNT.SRC", std::string(kWordCount)}, {"BROKEN.SRC", std::string(kBroken)}, {"DELEOL.SRC", std::string(kDelEol)}},
       {},
       2},
      {"a missing source among others",
       {{"WORDCNT.SRC", std::string(kWordCount)}, {"MISSING.SRC", {}}, {"DELEOL.SRC", std::string(kDelEol)}},
       {},
       2},
      {"warnings and gnu diagnostics stay with their source",
       {{"WARNS.SRC", std::string(kWarns)}, {"BROKEN.SRC", std::string(kBroken)}, {"TRIM.SRC", std::string(kTrim)}},
       {"--diagnostics=gnu"},
       2},
      {"long warning streams are each printed whole after the source before",
       {{"A.SRC", warning_source("A", 900)}, {"B.SRC", warning_source("B", 700)}, {"C.SRC", warning_source("C", 800)}},
       {"-Wall"},
       0},
      {"long SARIF logs are each printed whole after the source before",
       {{"A.SRC", warning_source("A", 900)}, {"BROKEN.SRC", std::string(kBroken)}, {"C.SRC", warning_source("C", 800)}},
       {"-Wall", "--diagnostics=sarif"},
       2},
      {"one -P for every source",
       {{"WORDCNT.SRC", std::string(kWordCount)}, {"DELEOL.SRC", std::string(kDelEol)}},
       {"-Pout"},
       0},
  };
}

void PrintTo(const SeveralCase& c, std::ostream* os) { *os << c.name; }

class SeveralSources : public ::testing::TestWithParam<SeveralCase> {};

// The console is the banner and then what each source says alone; the files
// and standard error are those of the runs alone; and so whether they are
// compiled one at a time or side by side.
TEST_P(SeveralSources, AreRunsOfTheirOwn) {
  const SeveralCase& c = GetParam();
  std::string expected_out = lines({kBanner});
  std::string expected_err;
  std::vector<std::pair<std::string, std::string>> expected_files;
  for (const SourceFile& source : c.sources) {
    const AloneResult alone = compile_alone(source, c.options);
    expected_out += alone.lines;
    expected_err += alone.err;
    expected_files.insert(expected_files.end(), alone.files.begin(), alone.files.end());
  }
  for (const unsigned side_by_side : {1u, 3u, 0u}) {
    TempDir dir;
    std::filesystem::create_directory("out");
    std::vector<std::string> params = c.options;
    std::vector<std::string> names;
    for (const SourceFile& source : c.sources) {
      if (!source.text.empty()) write_file(source.name, source.text);
      params.push_back(source.name);
      names.push_back(source.name);
    }
    const Outcome outcome = run_with(params, side_by_side);
    EXPECT_EQ(outcome.out, expected_out) << side_by_side;
    EXPECT_EQ(outcome.err, expected_err) << side_by_side;
    EXPECT_EQ(outcome.status, c.expected_status) << side_by_side;
    for (const auto& [name, bytes] : expected_files) {
      ASSERT_TRUE(file_exists(name)) << name;
      EXPECT_EQ(read_file(name), bytes) << name;
    }
  }
}

std::string several_test_name(const ::testing::TestParamInfo<SeveralCase>& info) { return test_name_of(info.param.name); }

INSTANTIATE_TEST_SUITE_P(Runs, SeveralSources, ::testing::ValuesIn(several_cases()), several_test_name);

TEST(SeveralSources, TwoNamingOneOutputFileGiveErrorOneHundredTwoForTheLater) {
  struct Case {
    std::string_view second;  // names the output file of the first, DEMO.MAC
  };
  const Case cases[] = {
      {"$MACRO DEMO;\r\nDEF_INT(I);\r\nEND_MACRO;\r\n"},
      {"$MACRO_FILE demo\r\n$MACRO OTHER;\r\nEND_MACRO;\r\n"},                  // a case variant of the name
      {"$MACRO FIRST;\r\nEND_MACRO;\r\n$MACRO_FILE DEMO\r\n$MACRO MORE;\r\nEND_MACRO;\r\n"},  // added to
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file("A.SRC", "$MACRO DEMO;\r\nEND_MACRO;\r\n");
    write_file("B.SRC", c.second);
    write_file("C.SRC", kDelEol);
    const Outcome outcome = run_with({"A.SRC", "B.SRC", "C.SRC", "--diagnostics=gnu"});
    EXPECT_EQ(outcome.status, 2) << c.second;
    const std::string out = outcome.out;
    EXPECT_TRUE(out.starts_with(banner_and({"Output-file = DEMO.MAC"}))) << out;
    EXPECT_NE(out.find("B.SRC("), std::string::npos) << out;
    EXPECT_NE(out.find("): ERROR 102: Output File Error\r\nOutput-file = DELEOL.MAC\r\n"), std::string::npos) << out;
    EXPECT_NE(outcome.err.find("DEMO.MAC: it is the output of A.SRC, given earlier on the command line [102]\n"),
              std::string::npos)
        << outcome.err;
    // The first source's file is what it would be alone, and no temporary file is left.
    EXPECT_EQ(read_file("DEMO.MAC"), empty_macro("DEMO"));
    for (const std::string& name : entries(".")) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  }
}

// A file that is a source of the command line is no source's output, before
// it on the command line or after it.
TEST(SeveralSources, NoSourceWritesAnotherSource) {
  constexpr std::string_view kWritesB = "$MACRO_FILE b.src\r\n$MACRO A;\r\nEND_MACRO;\r\n";
  constexpr std::string_view kB = "$MACRO B;\r\nEND_MACRO;\r\n";
  for (const std::vector<std::string>& params :
       {std::vector<std::string>{"A.SRC", "b.src", "--diagnostics=gnu"},
        std::vector<std::string>{"b.src", "A.SRC", "--diagnostics=gnu"}}) {
    TempDir dir;
    write_file("A.SRC", kWritesB);
    write_file("b.src", kB);
    const Outcome outcome = run_with(params);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.out.find("A.SRC(4, 1): ERROR 102: Output File Error\r\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Output-file = B.MAC\r\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("b.src: it is the source B.SRC, given on the command line [102]\n"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(read_file("b.src"), kB);
    EXPECT_EQ(entries("."), (std::vector<std::string>{"A.SRC", "B.MAC", "b.src"}));
  }
}

TEST(SeveralSources, TheSameSourceTwiceIsTwoRunsOfOneOutput) {
  TempDir dir;
  write_file("A.SRC", "$MACRO DEMO;\r\nEND_MACRO;\r\n");
  const Outcome outcome = run_with({"A", "A.SRC"});
  EXPECT_EQ(outcome.out, banner_and({"Output-file = DEMO.MAC", "A.SRC(3, 1): ERROR 102: Output File Error"}));
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(read_file("DEMO.MAC"), empty_macro("DEMO"));
}

TEST(SeveralSources, DebuggingModeTakesOneSource) {
  TempDir dir;
  write_file("A.SRC", "$MACRO DEMO;\r\nEND_MACRO;\r\n");
  write_file("B.SRC", kDelEol);
  for (const std::vector<std::string>& params :
       {std::vector<std::string>{"A", "B", "-D5", "DEMO"}, std::vector<std::string>{"-D5", "DEMO", "A", "B"}}) {
    const Outcome outcome = run_with(params);
    EXPECT_EQ(outcome.out,
              banner_and({"Option -D looks for a run-time error in one source: give a single file name with it"}));
    EXPECT_EQ(outcome.status, 2);
  }
  EXPECT_EQ(entries("."), (std::vector<std::string>{"A.SRC", "B.SRC"}));
}

// Many sources, more than the workers run ahead: the lines come in the
// order of the command line and every file is there.
TEST(SeveralSources, ManySourcesKeepTheOrderOfTheCommandLine) {
  TempDir dir;
  std::vector<std::string> params;
  std::string expected = lines({kBanner});
  constexpr int kSources = 150;
  for (int i = 0; i < kSources; ++i) {
    const std::string name = "M" + std::to_string(i);
    // Every seventh is wrong, at a line of its own.
    const std::string body = i % 7 == 3 ? "  FOO;\r\n" : "DEF_INT(I);\r\nI := " + std::to_string(i) + ";\r\n";
    write_file(name + ".SRC", "$MACRO " + name + ";\r\n" + body + "END_MACRO;\r\n");
    params.push_back(name);
    expected += i % 7 == 3 ? lines({name + ".SRC(2, 3): ERROR 1: Syntax Error:  'FOO'"})
                           : lines({"Output-file = " + name + ".MAC"});
  }
  for (const unsigned side_by_side : {2u, 16u}) {
    const Outcome outcome = run_with(params, side_by_side);
    EXPECT_EQ(outcome.out, expected);
    EXPECT_EQ(outcome.status, 2);
  }
  for (int i = 0; i < kSources; ++i) {
    EXPECT_EQ(file_exists("M" + std::to_string(i) + ".MAC"), i % 7 != 3) << i;
  }
}

}  // namespace
}  // namespace quorc::test
