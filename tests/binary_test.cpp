// The quorc executable itself: it forwards the command line and the exit
// status, and compiles the bundled example.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// Starts the executable on the parameters with its standard output on
// `out_fd`, after `prepare` ran in the child; answers its process id.
pid_t start_binary(const std::vector<std::string>& params, int out_fd,
                   const std::function<void()>& prepare = [] {}) {
  const pid_t child = fork();
  if (child != 0) return child;
  dup2(out_fd, STDOUT_FILENO);
  prepare();
  std::vector<char*> argv = {const_cast<char*>(QUORC_BINARY)};
  for (const std::string& param : params) argv.push_back(const_cast<char*>(param.c_str()));
  argv.push_back(nullptr);
  execv(QUORC_BINARY, argv.data());
  _exit(127);
}

// Waits for the child to end and answers its wait status.
int wait_for(pid_t child) {
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  return wait_status;
}

// Runs the executable with its standard output on a pipe and collects what it printed.
ProcessResult run_binary(const std::vector<std::string>& params, const std::function<void()>& prepare) {
  std::array<int, 2> ends{};
  if (pipe(ends.data()) != 0) return {};
  const pid_t child = start_binary(params, ends[1], [&] {
    close(ends[0]);
    prepare();
  });
  close(ends[1]);
  ProcessResult result;
  std::array<char, 4096> chunk{};
  ssize_t count = 0;
  while ((count = read(ends[0], chunk.data(), chunk.size())) > 0) result.out.append(chunk.data(), static_cast<std::size_t>(count));
  close(ends[0]);
  const int wait_status = wait_for(child);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -WTERMSIG(wait_status);
  return result;
}

// Macros A, B, C, ... of one line each.
std::string macros(int count) {
  std::string source;
  for (int i = 0; i < count; ++i) source += "$MACRO " + std::string(1, static_cast<char>('A' + i)) + ";END_MACRO;\n";
  return source;
}

// A first macro, then `lines` lines of filler that take the compiler a while.
std::string macro_then_filler(std::size_t lines) {
  std::string source = "$MACRO A;END_MACRO;\n";
  for (std::size_t i = 0; i < lines; ++i) source += std::string(60, ';') + "\n";
  return source + "$MACRO B;END_MACRO;\n";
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
              "00 F2 07 30 01 F0 07 05 05 05 00",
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

// ------------------------------------------------------------ the console

TEST(BinaryConsole, AFullConsoleMakesTheStatus2AndTheFileIsStillWritten) {
  TempDir dir;
  write_file("t.src", macros(2));
  const ProcessResult result = run_process(std::string(QUORC_BINARY) + " t.src > /dev/full");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(hex(read_file("A.MAC")), hex(empty_macro("A") + empty_macro("B")));
}

TEST(BinaryConsole, AClosedPipeNeitherKillsTheRunNorStopsTheFile) {
  TempDir dir;
  write_file("t.src", macros(2));
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  close(ends[0]);  // nobody will ever read: every console write fails
  const pid_t child = start_binary({"t.src"}, ends[1]);
  close(ends[1]);
  const int wait_status = wait_for(child);
  ASSERT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
  EXPECT_EQ(WEXITSTATUS(wait_status), 2);
  EXPECT_EQ(hex(read_file("A.MAC")), hex(empty_macro("A") + empty_macro("B")));
}

TEST(BinaryConsole, AReaderThatTakesOneByteAndGoesAwayMakesTheStatus2) {
  TempDir dir;
  // Long enough to compile that the reader is gone before the last line.
  write_file("t.src", macro_then_filler(100000));
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  const pid_t child = start_binary({"t.src"}, ends[1], [&] { close(ends[0]); });
  close(ends[1]);
  char first = 0;
  EXPECT_EQ(read(ends[0], &first, 1), 1);
  close(ends[0]);
  const int wait_status = wait_for(child);
  ASSERT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
  EXPECT_EQ(WEXITSTATUS(wait_status), 2);
  EXPECT_EQ(hex(read_file("A.MAC")), hex(empty_macro("A") + empty_macro("B")));
}

// Runs the executable with its standard output on a terminal (a
// pseudo-terminal that passes bytes through as they are) and collects what
// reached it.
ProcessResult run_on_terminal(const std::vector<std::string>& params) {
  ProcessResult result;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return result;
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  const pid_t child = start_binary(params, slave, [master] { close(master); });
  close(slave);
  std::array<char, 4096> chunk{};
  ssize_t count = 0;
  // The terminal's reading end answers an error once the last writer is gone.
  while ((count = read(master, chunk.data(), chunk.size())) > 0) result.out.append(chunk.data(), static_cast<std::size_t>(count));
  close(master);
  const int wait_status = wait_for(child);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -WTERMSIG(wait_status);
  return result;
}

// The executable tells a terminal from a pipe: an ESC byte of a file name
// reaches a terminal as \x1B and a pipe as it is.
TEST(BinaryConsole, AnEscByteOfANameNeverReachesATerminalRaw) {
  TempDir dir;
  write_file("a\x1b[31m.src", "$MACRO X;\n  FOO;\nEND_MACRO;\n");
  const std::string message = ".SRC(2, 3): ERROR 1: Syntax Error:  'FOO'";
  const ProcessResult terminal = run_on_terminal({"a\x1b[31m"});
  EXPECT_EQ(terminal.out, banner_and({"A\\x1B[31M" + message}));
  EXPECT_EQ(terminal.status, 2);
  const ProcessResult piped = run_binary({"a\x1b[31m"}, [] {});
  EXPECT_EQ(piped.out, banner_and({"A\x1b[31M" + message}));
}

// ------------------------------------------------------------ signals and limits

TEST(BinarySignals, TheFileSizeLimitIsError102AndLeavesWholeRecords) {
  TempDir dir;
  write_file("t.src", macros(5));
  write_file("A.MAC", "previous");
  // Three records of 26 bytes fit in 100; the fourth stops at byte 100.
  const ProcessResult result = run_binary({"t.src"}, [] {
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(result.out, banner_and({"T.SRC(4, 19): ERROR 102: Output File Error"}));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(hex(read_file("A.MAC")), hex(empty_macro("A") + empty_macro("B") + empty_macro("C")));
  EXPECT_EQ(entries("."), (std::vector<std::string>{"A.MAC", "t.src"}));
}

// True once the process has a file open in the working directory other
// than the source: its temporary file, which has no name where the file
// system allows that.
bool wait_for_open_output(pid_t child) {
  const std::string dir = std::filesystem::canonical(".").string() + "/";
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  for (int i = 0; i < 10000; ++i) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
      const std::string opened = std::filesystem::read_symlink(entry.path(), ec).string();
      if (!ec && opened.starts_with(dir) && opened != dir + "t.src") return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(BinarySignals, AStopSignalMidRunEndsItByTheSignalAndLeavesThePreviousFile) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    write_file("t.src", macro_then_filler(200000));
    write_file("A.MAC", "previous");
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = start_binary({"t.src"}, null_fd);
    close(null_fd);
    // The temporary file is opened with the first record; the filler follows.
    EXPECT_TRUE(wait_for_open_output(child));
    kill(child, signal_number);
    const int wait_status = wait_for(child);
    ASSERT_TRUE(WIFSIGNALED(wait_status)) << "exit status " << WEXITSTATUS(wait_status);
    EXPECT_EQ(WTERMSIG(wait_status), signal_number);
    EXPECT_EQ(read_file("A.MAC"), "previous");
    EXPECT_EQ(entries("."), (std::vector<std::string>{"A.MAC", "t.src"}));
  }
}

// A stop that comes once a part of the diagnostics stream is out ends the
// stream whole, with the reports made so far: the gnu form with its count,
// the SARIF log closed.
TEST(BinarySignals, AStopSignalOnceTheStreamIsPartlyOutEndsItWhole) {
  std::string source;
  for (int macro = 0; macro < 400000; ++macro) source += "$MACRO M" + std::to_string(macro) + ";\nDEF_INT(N);\nEND_MACRO;\n";
  for (const std::string_view form : {"--diagnostics=gnu", "--diagnostics=sarif"}) {
    SCOPED_TRACE(form);
    TempDir dir;
    write_file("t.src", source);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int err_fd = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t child = start_binary({"t.src", "-Wall", std::string(form)}, null_fd, [err_fd] { dup2(err_fd, STDERR_FILENO); });
    close(null_fd);
    close(err_fd);
    for (int i = 0; i < 10000 && std::filesystem::file_size("err.txt") == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, SIGTERM);
    const int wait_status = wait_for(child);
    ASSERT_TRUE(WIFSIGNALED(wait_status)) << "exit status " << WEXITSTATUS(wait_status);
    const std::string err = read_file("err.txt");
    std::size_t reports = 0;
    const std::string_view each = form == "--diagnostics=gnu" ? ": warning: " : "{\"ruleId\": ";
    for (std::size_t at = err.find(each); at != std::string::npos; at = err.find(each, at + 1)) ++reports;
    EXPECT_GT(reports, 0u);
    EXPECT_LT(reports, 400000u);
    if (form == "--diagnostics=gnu") {
      EXPECT_TRUE(err.ends_with("\n0 errors, " + std::to_string(reports) + " warnings\n")) << err.substr(err.size() - 300);
    } else {
      EXPECT_TRUE(err.starts_with("{\n"));
      EXPECT_TRUE(err.ends_with("}}]}\n      ]\n    }\n  ]\n}\n")) << err.substr(err.size() - 300);
    }
  }
}

// Beside other sources, a stop ends every one of them: no temporary file
// is left, and no source's file replaces the previous one.
TEST(BinarySignals, AStopSignalEndsSourcesSideBySide) {
  TempDir dir;
  write_file("t.src", macro_then_filler(400000));
  write_file("u.src", "$MACRO U;END_MACRO;\n");
  write_file("v.src", "$MACRO_FILE A\n$MACRO V;END_MACRO;\n");
  write_file("A.MAC", "previous");
  const std::vector<std::string> known = {"A.MAC", "t.src", "u.src", "v.src"};
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = start_binary({"t.src", "u.src", "v.src"}, null_fd);
  close(null_fd);
  EXPECT_TRUE(wait_for_open_output(child));
  kill(child, SIGTERM);
  const int wait_status = wait_for(child);
  ASSERT_TRUE(WIFSIGNALED(wait_status)) << "exit status " << WEXITSTATUS(wait_status);
  EXPECT_EQ(WTERMSIG(wait_status), SIGTERM);
  EXPECT_EQ(read_file("A.MAC"), "previous");
  EXPECT_EQ(entries("."), known);
}

// The compile has a stack of its own: the deepest expression the limits
// allow, inside the deepest blocks, holds when the process starts with a
// stack of 48 KB, and one level more is error 36 as ever.
TEST(BinaryLimits, TheDeepestSourceHoldsOnA48KilobyteStack) {
  TempDir dir;
  const auto source = [](std::size_t levels) {
    return "$MACRO BIG;\nDEF_INT(I);\n" + repeated("IF 1 THEN\n", 50) + "I := " + repeated("0 + -NOT(\n", levels) +
           "1" + repeated(")", levels) + ";\n" + repeated("END;\n", 50) + "END_MACRO;\n";
  };
  const auto small_stack = [] {
    rlimit limit{};
    getrlimit(RLIMIT_STACK, &limit);
    limit.rlim_cur = 48 * 1024;
    setrlimit(RLIMIT_STACK, &limit);
  };
  write_file("t.src", source(200));
  const ProcessResult deepest = run_binary({"t.src"}, small_stack);
  EXPECT_EQ(deepest.out, banner_and({"Output-file = BIG.MAC"}));
  EXPECT_EQ(deepest.status, 0);
  EXPECT_TRUE(file_exists("BIG.MAC"));
  write_file("t.src", source(201));
  const ProcessResult deeper = run_binary({"t.src"}, small_stack);
  EXPECT_EQ(deeper.out, banner_and({"T.SRC(253, 9): ERROR 36: Expression nested too deeply"}));
  EXPECT_EQ(deeper.status, 2);
}

// Runs adding to one library at once each add their record: the library's
// lock keeps them one after the other.
TEST(BinaryFiles, FiftyConcurrentAppendsLeaveFiftyRecords) {
  TempDir dir;
  constexpr int kRuns = 50;
  write_file("LIB.MAC", empty_macro("BASE"));
  for (int run = 0; run < kRuns; ++run) {
    const std::string n = std::to_string(run);
    write_file("s" + n + ".src", "$MACRO A" + n + ";END_MACRO;\n$MACRO_FILE LIB\n$MACRO M" + n + ";END_MACRO;\n");
  }
  std::vector<pid_t> children;
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (int run = 0; run < kRuns; ++run) children.push_back(start_binary({"s" + std::to_string(run)}, null_fd));
  close(null_fd);
  for (const pid_t child : children) {
    const int wait_status = wait_for(child);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
  }
  const std::string library = read_file("LIB.MAC");
  ASSERT_EQ(library.size(), empty_macro("BASE").size() * (kRuns + 1));
  EXPECT_EQ(library.substr(0, empty_macro("BASE").size()), empty_macro("BASE"));
  std::set<std::string> records;
  for (std::size_t at = empty_macro("BASE").size(); at < library.size(); at += empty_macro("BASE").size()) {
    records.insert(library.substr(at, empty_macro("BASE").size()));
  }
  for (int run = 0; run < kRuns; ++run) EXPECT_EQ(records.count(empty_macro("M" + std::to_string(run))), 1u) << run;
  EXPECT_EQ(entries(".").size(), static_cast<std::size_t>(2 * kRuns + 1));  // the sources, A0.MAC ..., LIB.MAC
}

// A run that adds to a library another program holds locked waits for the
// lock, adds its record once it is free, and stops at a stop signal while
// it waits, leaving the library as it was.
TEST(BinaryFiles, AnAppendWaitsForTheLibrarysLockAndStopsAtASignalMeanwhile) {
  TempDir dir;
  write_file("t.src", "$MACRO A;END_MACRO;\n$MACRO_FILE LIB\n$MACRO M;END_MACRO;\n");
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped);
    write_file("LIB.MAC", empty_macro("BASE"));
    const int held = open("LIB.MAC", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = start_binary({"t.src"}, null_fd);
    close(null_fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int wait_status = 0;
    EXPECT_EQ(waitpid(child, &wait_status, WNOHANG), 0) << "the run did not wait";
    EXPECT_EQ(hex(read_file("LIB.MAC")), hex(empty_macro("BASE")));
    if (stopped) {
      kill(child, SIGINT);
      wait_status = wait_for(child);
      close(held);
      EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT);
      EXPECT_EQ(hex(read_file("LIB.MAC")), hex(empty_macro("BASE")));
    } else {
      close(held);
      wait_status = wait_for(child);
      EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
      EXPECT_EQ(hex(read_file("LIB.MAC")), hex(empty_macro("BASE") + empty_macro("M")));
    }
  }
  EXPECT_EQ(entries("."), (std::vector<std::string>{"A.MAC", "LIB.MAC", "t.src"}));
}

// Runs killed at any moment with SIGKILL, which no program can catch, leave
// the previous file whole; their temporary files have no name or go with
// the next run into the directory.
TEST(BinarySignals, RunsKilledAtAnyMomentLeaveNoTemporaryFileAfterTheNextRun) {
  TempDir dir;
  write_file("t.src", macro_then_filler(200000));
  write_file("A.MAC", "previous");
  std::srand(12345);
  int killed = 0;
  for (int trial = 0; trial < 30; ++trial) {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = start_binary({"t.src"}, null_fd);
    close(null_fd);
    std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 20000));
    kill(child, SIGKILL);
    const int wait_status = wait_for(child);
    if (WIFSIGNALED(wait_status)) ++killed;
    const std::string now = read_file("A.MAC");
    EXPECT_TRUE(now == "previous" || now == empty_macro("A") + empty_macro("B")) << "trial " << trial;
  }
  RecordProperty("runs_killed", std::to_string(killed));
  write_file("t.src", macros(1));
  EXPECT_EQ(run_binary({"t.src"}, [] {}).status, 0);
  EXPECT_EQ(entries("."), (std::vector<std::string>{"A.MAC", "t.src"}));
}

TEST(BinaryFiles, ConcurrentRunsLeaveOneCompleteResult) {
  TempDir dir;
  constexpr int kRuns = 4;
  std::vector<std::string> results;
  for (int run = 0; run < kRuns; ++run) {
    std::string source = "$MACRO_FILE OUT\n";
    for (int i = 0; i < 300; ++i) source += "$MACRO M" + std::to_string(run) + ";CALL X" + std::to_string(i) + "; X" + std::to_string(i) + ": END_MACRO;\n";
    write_file("s" + std::to_string(run) + ".src", source);
    ASSERT_EQ(run_process(std::string(QUORC_BINARY) + " s" + std::to_string(run) + " > /dev/null").status, 0);
    results.push_back(read_file("OUT.MAC"));
  }
  const std::set<std::string> complete(results.begin(), results.end());
  ASSERT_EQ(complete.size(), static_cast<std::size_t>(kRuns));
  for (int round = 0; round < 5; ++round) {
    std::vector<pid_t> children;
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (int run = 0; run < kRuns; ++run) children.push_back(start_binary({"s" + std::to_string(run)}, null_fd));
    close(null_fd);
    for (const pid_t child : children) EXPECT_EQ(WEXITSTATUS(wait_for(child)), 0);
    EXPECT_EQ(complete.count(read_file("OUT.MAC")), 1u) << "round " << round;
    EXPECT_EQ(entries(".").size(), static_cast<std::size_t>(kRuns + 1));
  }
}

}  // namespace
}  // namespace quorc::test
