// The quorc executable itself: it forwards the command line and the exit
// status, and compiles the bundled example.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

struct ProcessResult {
  int status = -1;
  std::string out;
};

// Runs a shell command line and collects its standard output and exit status.
ProcessResult run_process(const std::string& command) {
  ProcessResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> chunk{};
  std::size_t count = 0;
  while ((count = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.out.append(chunk.data(), count);
  const int wait_status = pclose(pipe);
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  return result;
}

TEST(Binary, NoParametersPrintTheUsageAndExitWith2) {
  const ProcessResult result = run_process(std::string(QUORC_BINARY));
  EXPECT_EQ(result.out, banner_and({"FORMAT:  QUORC [filename] [-Ppathname] [-Dpc name]"}));
  EXPECT_EQ(result.status, 2);
}

TEST(Binary, CompilesTheBundledExample) {
  TempDir dir;
  std::filesystem::create_directory("out");
  // A copy, so that the name stays within the 80 characters a source name keeps.
  std::filesystem::copy_file(std::string(QUORC_SOURCE_DIR) + "/examples/DEMO.SRC", "DEMO.SRC");
  const ProcessResult result = run_process(std::string(QUORC_BINARY) + " demo -Pout");
  EXPECT_EQ(result.out, banner_and({"Output-file = OUT\\DEMOS.MAC"}));
  EXPECT_EQ(result.status, 0);
  const std::string expected =
      record({"TWICE", "00 00 00 00 AA 06 0B 00 08 0E 00 06 0E 00 05 05 05 00", 0x00, 0}) +
      record({"HELPER", "00 00 00 00 AA 08 0B 00 08 05 00 05 05 05 00", 0x44, 0xFF});
  EXPECT_EQ(hex(read_file("out/DEMOS.MAC")), hex(expected));
}

TEST(Binary, AnErrorExitsWith2) {
  TempDir dir;
  write_file("bad.src", "$MACRO A;\nnonsense;\n");
  const ProcessResult result = run_process(std::string(QUORC_BINARY) + " bad");
  EXPECT_EQ(result.out, banner_and({"BAD.SRC(2, 1): ERROR 1: Syntax Error:  'NONSENSE'"}));
  EXPECT_EQ(result.status, 2);
}

}  // namespace
}  // namespace quorc::test
