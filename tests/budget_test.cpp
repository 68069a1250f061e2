// The memory budget and what a run does at its limits.
#include <gtest/gtest.h>

#include <string>

#include "driver/memory_budget.hpp"
#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

// The fixed tables take 20,600 bytes; 2,000 more give a 1,400-byte code
// buffer (limit 1,144) and leave 600 bytes for the 500-byte source block.
constexpr std::size_t kSmallPool = 20600 + 2000;

// Each GOTO takes three bytes and the label itself none, so with the five-byte prefix and four
// closing bytes the code is 9 + 3 * count bytes long.
std::string gotos(int count) {
  std::string source = "$MACRO M;\nL:\n";
  for (int i = 0; i < count; ++i) source += "GOTO L;\n";
  return source + "END_MACRO;\n";
}

TEST(Budget, AmpleMemoryGivesTheCappedSizes) {
  EXPECT_EQ(code_buffer_size_for(kUnboundedMemory), 32767);
  EXPECT_EQ(code_limit_for(32767), 32511);
  EXPECT_EQ(source_buffer_size_for(kUnboundedMemory), 32767);
}

TEST(Budget, CodeBufferIsSeventyPerCentRounded) {
  EXPECT_EQ(code_buffer_size_for(0), 0);
  EXPECT_EQ(code_buffer_size_for(100), 70);
  EXPECT_EQ(code_buffer_size_for(101), 71);  // 70.7
  // The least memory that reaches the cap: 70 per cent of 46,810 is exactly 32,767, while one byte
  // less gives 32,766.3 and rounds down.
  EXPECT_EQ(code_buffer_size_for(46810), 32767);
  EXPECT_EQ(code_buffer_size_for(46809), 32766);
}

TEST(Budget, SourceBlockBounds) {
  EXPECT_EQ(source_buffer_size_for(0), 500);
  EXPECT_EQ(source_buffer_size_for(999), 500);
  EXPECT_EQ(source_buffer_size_for(1002), 501);
  EXPECT_EQ(source_buffer_size_for(64734), 32367);
  EXPECT_EQ(source_buffer_size_for(64736), 32767);  // a half of 32,368 already rounds up
}

TEST(Budget, VeryShortMemoryMakesTheLimitNegative) {
  // The limit lies 256 below the buffer size and is not clamped at zero: 70 - 256 = -186.
  EXPECT_EQ(code_limit_for(70), -186);
  EXPECT_EQ(code_limit_for(0), -256);
}

TEST(Budget, CodeOneByteBelowTheLimitCompiles) {
  TempDir dir;
  write_file("t.src", gotos(378));
  const RunResult result = run_quorc({"t"}, RunOptions{MemoryPool{kSmallPool}, {}});
  EXPECT_EQ(result.out, banner_and({"Output-file = M.MAC"}));
  // 17 bytes of header, then 9 + 3 * 378 = 1,143 bytes of code.
  EXPECT_EQ(read_file("M.MAC").size(), 17u + 1143u);
}

TEST(Budget, CodeReachingTheLimitIsOutOfMemory) {
  TempDir dir;
  write_file("t.src", gotos(379));
  const RunResult result = run_quorc({"t"}, RunOptions{MemoryPool{kSmallPool}, {}});
  EXPECT_EQ(result.out, banner_and({"T.SRC(382, 10): ERROR 29: Out of Memory for Compiler"}));
  EXPECT_EQ(result.status, 2);
  EXPECT_FALSE(file_exists("M.MAC"));
}

TEST(Budget, AFailedStartUpAllocationIsFatal) {
  TempDir dir;
  write_file("t.src", gotos(1));
  // The pool is used up in this order, so each size covers the earlier blocks and falls short at
  // the named one. In the last case the code buffer takes 70 of the 100 bytes left, too few
  // remaining for the 500-byte source block.
  const std::pair<std::size_t, std::string_view> cases[] = {
      {100, "Runtime error 234 at FixupList."},
      {4000 + 100, "Runtime error 234 at LabelTable."},
      {16000 + 4599, "Runtime error 234 at VariableTable."},
      {20600 + 100, "Runtime error 234 at source buffer."},
  };
  for (const auto& [pool, line] : cases) {
    const RunResult result = run_quorc({"t"}, RunOptions{MemoryPool{pool}, {}});
    // The run ends before the banner is printed, so the error line is the whole output.
    EXPECT_EQ(result.out, lines({line})) << pool;
    EXPECT_EQ(result.status, 234);
  }
  EXPECT_FALSE(file_exists("M.MAC"));
}

}  // namespace
}  // namespace quorc::test
