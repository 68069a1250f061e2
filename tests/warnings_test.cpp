// The warnings: each falls on the trap its row shows and stays quiet on the
// mended source; off unless asked for; -Werror fails the run and leaves the
// files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "diag/warnings.hpp"
#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {


std::string tag_of(const WarningRow& row) { return "[-W" + std::string(row.name) + "]"; }

// Every warning's own example falls into it, under -Wall and under its own
// option, and -Wno-<name> silences it; the mended source gives no warning.
TEST(Warnings, EachWarningFallsOnItsTrapAndNotOnTheMendedSource) {
  for (const WarningRow& row : kWarningTable) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    write_file("t.src", row.example);
    const std::string own = "-W" + std::string(row.name);
    const Streams all = run_streams({"t.src", "-Wall"});
    const std::string tag = row.id == Warning::macro_file ? "[30]" : tag_of(row);
    EXPECT_NE(all.err.find(tag), std::string::npos) << all.err;
    EXPECT_NE(all.err.find("t.src:"), std::string::npos);
    EXPECT_NE(run_streams({"t.src", own}).err.find(tag), std::string::npos);
    EXPECT_EQ(run_streams({"t.src", "-Wall", "-Wno-" + std::string(row.name)}).err.find(tag), std::string::npos);
    EXPECT_EQ(all.status, 0);
    write_file("t.src", row.mended);
    const Streams mended = run_streams({"t.src", "-Wall"});
    EXPECT_EQ(mended.err, "") << row.mended;
    EXPECT_EQ(mended.status, 0);
  }
}

struct PlaceCase {
  Warning warning;
  std::string_view place;  // "line:column:" of the warning
};

// Each warning stands at the token at fault.
TEST(Warnings, EachWarningStandsAtTheTokenAtFault) {
  const PlaceCase cases[] = {
      {Warning::precedence, "5:12:"},    {Warning::key_list, "2:17:"},       {Warning::unused_variable, "2:14:"},
      {Warning::unset_variable, "2:11:"}, {Warning::unused_label, "2:1:"},   {Warning::unreachable, "3:3:"},
      {Warning::shadow, "2:11:"},        {Warning::empty_block, "3:3:"},     {Warning::name_cut, "2:11:"},
      {Warning::duplicate_macro, "3:8:"}, {Warning::duplicate_key, "3:8:"}, {Warning::macro_file, "2:13:"},
  };
  for (const PlaceCase& c : cases) {
    const WarningRow& row = warning_row(c.warning);
    SCOPED_TRACE(row.name);
    TempDir dir;
    write_file("t.src", row.example);
    const std::string err = run_streams({"t.src", "-W" + std::string(row.name)}).err;
    EXPECT_TRUE(err.starts_with("t.src:" + std::string(c.place) + " warning: ")) << err;
  }
}

// Without a -W option standard output and standard error are as ever; with
// one, standard output still is.
TEST(Warnings, OffUnlessAskedForAndNeverOnTheConsole) {
  for (const WarningRow& row : kWarningTable) {
    TempDir dir;
    write_file("t.src", row.example);
    const Streams plain = run_streams({"t.src"});
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(run_streams({"t.src", "-Wall"}).out, plain.out) << row.name;
    EXPECT_EQ(run_streams({"t.src", "-Wall", "--diagnostics=sarif"}).out, plain.out) << row.name;
  }
}

// -Werror: status 2, the warning an error, and the previous compiled file
// untouched.
TEST(Warnings, WerrorFailsTheRunAndLeavesThePreviousFile) {
  TempDir dir;
  write_file("M.MAC", "previous");
  write_file("t.src", warning_row(Warning::unused_label).example);
  const Streams failed = run_streams({"t.src", "-Wall", "-Werror"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(read_file("M.MAC"), "previous");
  EXPECT_NE(failed.err.find("error: no GOTO or CALL names the label 'START' [-Werror=unused-label]"), std::string::npos)
      << failed.err;
  EXPECT_TRUE(failed.err.ends_with("1 error, 0 warnings\n")) << failed.err;
  EXPECT_EQ(failed.out.find("Output-file"), std::string::npos);
  EXPECT_EQ(run_streams({"t.src", "-Werror"}).status, 0) << "no warning asked for, none to fail on";
}

// An unknown warning is an unknown option.
TEST(Warnings, AnUnknownWarningIsAnUnknownOption) {
  TempDir dir;
  write_file("t.src", "$MACRO M;\nEND_MACRO;\n");
  EXPECT_EQ(run_streams({"t.src", "-Wunused-varaible"}).status, 2);
}

}  // namespace
}  // namespace quorc::test
