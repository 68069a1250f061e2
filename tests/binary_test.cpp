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
  // Worked out by hand from the source, statement by statement.
  const std::string expected =
      record({"TRIMALL",
              "00 01 00 00 AA E4 00 02 01 92 09 F0 11 41 09 2E 00 92 06 F0 0B E4 01 0A F0 0C E7 01 20 12 10 09 "
              "29 00 92 19 CA 01 08 13 00 92 04 08 0B 00 E7 08 52 65 6D 6F 76 65 64 20 01 01 F3 4E 18 E7 07 20 "
              "62 6C 61 6E 6B 73 18 F6 52 05 05 05 00",
              0x80, 0x00, 0x1400}) +
      record({"SIGN",
              "01 00 00 00 AA E7 04 55 53 45 52 F2 2D 04 01 03 01 F3 3F E4 00 0F 09 26 00 E7 09 61 6E 6F 6E 79 "
              "6D 6F 75 73 04 01 92 06 92 3A E7 03 2D 2D 20 03 01 18 E7 02 2C 20 18 F3 55 18 E7 01 20 18 F3 56 "
              "18 F0 07 36 4B 00 0D 1C 00 47 FF 05 05 05 00",
              0x40, 0x00, 0x5F00}) +
      record({"SETUP",
              "00 01 01 01 AA E4 4C F0 57 E4 01 78 E4 0F E4 01 E4 10 16 14 F6 D9 F0 56 24 1D 00 87 00 00 00 00 "
              "20 22 1E 01 1D 01 1D 00 81 00 00 00 00 00 26 09 3A 00 E7 01 2E 31 01 08 3F 00 E7 01 20 31 01 E5 "
              "00 14 E7 07 54 52 49 4D 41 4C 4C E4 00 F2 05 E5 00 43 E4 29 E4 FF F2 06 E5 00 44 02 01 01 01 E4 "
              "00 F2 07 08 68 00 F6 51 05 05 05 00",
              0x04, 0xFF, 0x0000}) +
      record({"TENWORDS",
              "00 01 00 00 AA E4 0A 02 01 06 1C 00 CB 01 01 01 E4 00 0A 09 19 00 08 09 00 08 1F 00 92 0E 07 05 "
              "05 05 00",
              0x00, 0x00, 0x5800});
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
