// The compiler's memory stays flat: it holds one line and one macro at a
// time, however large the source. Measured on the executable, as the peak
// resident size of its process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The bundled example with its macros renamed, so that copies of it are
// distinct macros; `copy` makes the names unique.
std::string example_copy(const std::string& example, std::size_t copy) {
  std::string text;
  std::size_t at = 0;
  int macro = 0;
  for (std::size_t found = example.find("$MACRO "); found != std::string::npos; found = example.find("$MACRO ", at)) {
    const std::size_t name_end = example.find_first_of(" ;", found + 7);
    text += example.substr(at, found - at);
    text += "$MACRO " + std::string(1, static_cast<char>('A' + macro++)) + std::to_string(copy % 10000000);
    at = name_end;
  }
  return text + example.substr(at);
}

// Writes copies of the example (without its $MACRO_FILE line) until the file
// has at least `bytes` bytes.
void write_large_source(const std::string& path, std::size_t bytes) {
  std::string example = read_file(std::string(QUORC_SOURCE_DIR) + "/examples/DEMO.SRC");
  const std::size_t directive = example.find("$MACRO_FILE");
  example.erase(directive, example.find('\n', directive) - directive);
  std::ofstream out(path, std::ios::binary);
  out << "$MACRO_FILE BIG\n";
  std::size_t written = 0;
  for (std::size_t copy = 0; written < bytes; ++copy) {
    const std::string text = example_copy(example, copy);
    out << text;
    written += text.size();
  }
}

// Runs the compiler on the source with its output discarded; answers the
// exit status and the peak resident size in kilobytes.
std::pair<int, long> run_measured(const std::string& source) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(QUORC_BINARY, QUORC_BINARY, source.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// One line and one macro at a time: ten times the source, the same peak.
TEST(Memory, A200MegabyteSourceNeedsNoMoreThanA20MegabyteOne) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory hides the compiler's";
  TempDir dir;
  write_large_source("small.src", 20'000'000);
  write_large_source("large.src", 200'000'000);
  const auto [small_status, small_kb] = run_measured("small.src");
  const auto [large_status, large_kb] = run_measured("large.src");
  ASSERT_EQ(small_status, 0);
  ASSERT_EQ(large_status, 0);
  // Allow for the page-level noise of the allocator and the loader.
  EXPECT_LE(large_kb, small_kb + small_kb / 4 + 512) << "20 MB: " << small_kb << " KB, 200 MB: " << large_kb << " KB";
  RecordProperty("peak_kb_20mb", std::to_string(small_kb));
  RecordProperty("peak_kb_200mb", std::to_string(large_kb));
}

}  // namespace
}  // namespace quorc::test
