// The compiler's memory stays flat: it holds one line and one macro at a
// time, however large the source; so does quorc-dis's, which holds one
// record. Measured on the executables, as the peak resident size of their
// processes. And memory that runs short ends a run the
// way the compiler reports it, never by an abort.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e.hpp"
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

// Runs a tool with its output discarded; answers the exit status and the
// peak resident size in kilobytes.
std::pair<int, long> run_measured(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// Runs the small and the large run, both of which must succeed, and
// expects the larger no higher a peak than the smaller, allowing for the
// page-level noise of the allocator and the loader; the peaks are recorded
// under the names given.
void expect_the_same_peak(const std::vector<std::string>& small_run, const std::vector<std::string>& large_run,
                          const std::string& small_name, const std::string& large_name) {
  const auto [small_status, small_kb] = run_measured(small_run);
  const auto [large_status, large_kb] = run_measured(large_run);
  ASSERT_EQ(small_status, 0);
  ASSERT_EQ(large_status, 0);
  EXPECT_LE(large_kb, small_kb + small_kb / 4 + 512) << small_name << ": " << small_kb << " KB, " << large_name << ": "
                                                     << large_kb << " KB";
  ::testing::Test::RecordProperty("peak_kb_" + small_name, std::to_string(small_kb));
  ::testing::Test::RecordProperty("peak_kb_" + large_name, std::to_string(large_kb));
}

// Compiles small.src and large.src, and expects the same peak of both.
void expect_the_same_peak(const std::string& small_name, const std::string& large_name) {
  expect_the_same_peak({QUORC_BINARY, "small.src"}, {QUORC_BINARY, "large.src"}, small_name, large_name);
}

// One line and one macro at a time: ten times the source, the same peak.
TEST(Memory, A200MegabyteSourceNeedsNoMoreThanA20MegabyteOne) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory hides the compiler's";
  TempDir dir;
  write_large_source("small.src", 20'000'000);
  write_large_source("large.src", 200'000'000);
  expect_the_same_peak("20mb", "200mb");
}

struct LimitedRun {
  int wait_status = 0;
  std::string out;
  std::string err;
};

// Runs the compiler on the source with at most `kilobytes` of address
// space, its standard output and error caught in files outside the
// directory it writes to.
LimitedRun run_with_address_space(const std::string& source, rlim_t kilobytes) {
  const pid_t child = fork();
  if (child == 0) {
    const int out = open("../limited.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("../limited.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    const rlimit limit{kilobytes * 1024, kilobytes * 1024};
    setrlimit(RLIMIT_AS, &limit);
    execl(QUORC_BINARY, QUORC_BINARY, source.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  LimitedRun run;
  waitpid(child, &run.wait_status, 0);
  run.out = read_file("../limited.out");
  run.err = read_file("../limited.err");
  return run;
}

// Under every address-space limit from one at which the process can barely
// start to one that is ample, a run ends in one of three ways: the start-up
// error 234 before the banner, error 29 at the position the memory ran out,
// or the complete result; never by a signal. Until the complete result the
// previous file stays, and no temporary file is left.
TEST(Memory, ShortMemoryEndsTheRunAsReportedAtEveryLimit) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"a source of one long line", "$MACRO_FILE OUT\n$MACRO A;" + repeated("RET;", 5000) + "END_MACRO;" +
                                        std::string(20'000'000, ' ') + "\n"},
      {"a source of many macros", "$MACRO_FILE OUT\n" + repeated("$MACRO A;RET;END_MACRO;\n", 70000)},
  };
  for (const auto& [name, text] : sources) {
    SCOPED_TRACE(name);
    TempDir outer;
    std::filesystem::create_directory("run");
    std::filesystem::current_path("run");
    write_file("t.src", text);
    ASSERT_EQ(run_with_address_space("t.src", RLIM_INFINITY / 1024).wait_status, 0);
    const std::string complete = read_file("OUT.MAC");
    for (const rlim_t megabytes : {4u, 5u, 6u, 8u, 12u, 16u, 24u, 32u, 48u, 64u, 96u, 128u}) {
      SCOPED_TRACE(megabytes);
      write_file("OUT.MAC", "previous");
      const LimitedRun run = run_with_address_space("t.src", megabytes * 1024);
      ASSERT_TRUE(WIFEXITED(run.wait_status)) << "ended by signal " << WTERMSIG(run.wait_status);
      const int status = WEXITSTATUS(run.wait_status);
      EXPECT_EQ(run.err, "");
      if (status == 234) {
        EXPECT_TRUE(run.out.starts_with("Runtime error 234 at ") && run.out.ends_with(".\r\n")) << run.out;
      } else if (status == 2) {
        EXPECT_TRUE(run.out.starts_with(std::string(kBanner) + "\r\nT.SRC(") &&
                    run.out.ends_with("): ERROR 29: Out of Memory for Compiler\r\n"))
            << run.out;
      } else {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(run.out, banner_and({"Output-file = OUT.MAC"}));
      }
      EXPECT_EQ(read_file("OUT.MAC"), status == 0 ? complete : "previous");
      EXPECT_EQ(entries("."), (std::vector<std::string>{"OUT.MAC", "t.src"}));
    }
  }
}

// Writes a source that is one line: a macro with a comment of one word of
// `bytes` characters in it.
void write_one_line_source(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << "$MACRO A; { ";
  const std::string chunk(1 << 20, 'x');
  for (std::size_t written = 0; written < bytes; written += chunk.size()) out << chunk;
  out << " } BEEP; END_MACRO;";
}

// A line is read in parts, never gathered: a source of one line of 300 MB
// needs no more memory than one of 1 MB.
TEST(Memory, A300MegabyteLineNeedsNoMoreThanAOneMegabyteLine) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory hides the compiler's";
  TempDir dir;
  write_one_line_source("small.src", 1'000'000);
  write_one_line_source("large.src", 300'000'000);
  expect_the_same_peak("1mb_line", "300mb_line");
}

// quorc-dis reads a compiled file a record at a time and writes each
// record's text as it goes: ten times the file, the same peak, for the
// listing and for the recovered source.
TEST(Memory, A20MegabyteCompiledFileListsAndRecoversInWhatA2MegabyteOneTakes) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory hides the tool's";
  TempDir dir;
  std::string small;
  for (const std::string& record : many_records(2'000'000)) small += record;
  write_file("small.mac", small);
  {
    std::ofstream large("large.mac", std::ios::binary);
    for (int i = 0; i < 10; ++i) large << small;
  }
  expect_the_same_peak({QUORC_DIS_BINARY, "small.mac"}, {QUORC_DIS_BINARY, "large.mac"}, "2mb_listing", "20mb_listing");
  expect_the_same_peak({QUORC_DIS_BINARY, "--source", "small.mac"}, {QUORC_DIS_BINARY, "--source", "large.mac"},
                       "2mb_source", "20mb_source");
}

}  // namespace
}  // namespace quorc::test
