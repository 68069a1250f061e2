// The fuzzer's seeds and every input it ever found a fault with, compiled in
// the ordinary suite so that a fixed fault stays fixed without clang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "support/memory_promises.hpp"
#include "support/run_promises.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

namespace fs = std::filesystem;

// Every file of the fuzzer's seed and regression folders, sorted.
std::vector<fs::path> fuzz_inputs() {
  std::vector<fs::path> all;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(QUORC_SOURCE_DIR) / "fuzz" / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) all.push_back(entry.path());
  }
  std::sort(all.begin(), all.end());
  return all;
}

class FuzzInputs : public ::testing::TestWithParam<fs::path> {};

TEST_P(FuzzInputs, KeepThePromisesOfEveryRun) {
  const std::string source = read_file(GetParam());
  TempDir dir;
  write_file("t.src", source);
  const RunResult result = run_quorc({"T.SRC"});
  EXPECT_EQ(broken_console_promise(result.status, result.out, "T.SRC"), "") << result.out;
  for (const std::string& name : entries(".")) {
    if (name != "t.src") {
      EXPECT_EQ(broken_record_promise(read_file(name)), "") << name;
    }
  }
}

// The same inputs compiled in memory, plainly and with the gnu form, as the
// in-memory fuzzer compiles them.
TEST_P(FuzzInputs, KeepThePromisesOfARunInMemory) {
  EXPECT_EQ(broken_memory_promise(read_file(GetParam())), "");
}

std::string input_name(const ::testing::TestParamInfo<fs::path>& info) {
  return test_name_of(info.param.parent_path().filename().string() + " " + info.param.filename().string());
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzInputs, ::testing::ValuesIn(fuzz_inputs()), input_name);

}  // namespace
}  // namespace quorc::test
