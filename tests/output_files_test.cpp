// The compiled macro files a run leaves: never the source, only whole
// records, added only to compiled macro files, replaced in one step, with the
// permissions a created file gets or the target had; and every file operation
// shown to the hook, which makes chosen operations fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver/output_files.hpp"
#include "io/file_hook.hpp"
#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

namespace fs = std::filesystem;
using io::FileOp;
using io::Status;

// Two macros of one line each: their records go to A.MAC.
const std::string kTwoMacros = "$MACRO A;END_MACRO;\n$MACRO B;END_MACRO;\n";
// A first macro in A.MAC, then two more added to LIB.MAC.
const std::string kAppendToLib = "$MACRO A;END_MACRO;\n$MACRO_FILE LIB\n$MACRO B;END_MACRO;\n$MACRO C;END_MACRO;\n";

// Every entry under `dir`, directories followed, as paths relative to it.
std::vector<std::string> all_entries(const fs::path& dir = ".") {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(entry.path().lexically_relative(dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A case's description made fit to be a test's name.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
  return test_name_of(param_info.param.name);
}

// The names in order, as all_entries gives them.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// ------------------------------------------------------------ the source

struct SourceCase {
  std::string_view name;
  std::string source_path;           // where the source lies
  std::vector<std::string> params;   // the command line
  std::string source;
  std::string_view error;            // the one diagnostic line
  std::function<void()> prepare;     // links and directories made before the run
  std::map<std::string, std::string> files;  // what else the run leaves
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class SourceIsNeverWritten : public ::testing::TestWithParam<SourceCase> {};

// Each case names the source as the compiled macro file in its own way.
TEST_P(SourceIsNeverWritten, Error102AndTheSourceUntouched) {
  const SourceCase& c = GetParam();
  TempDir dir;
  fs::create_directory("sub");
  write_file(c.source_path, c.source);
  if (c.prepare) c.prepare();
  const std::vector<std::string> before = all_entries();
  const RunResult result = run_quorc(c.params);
  EXPECT_EQ(result.out, banner_and({c.error}));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(read_file(c.source_path), c.source);
  std::vector<std::string> expected = before;
  for (const auto& [name, bytes] : c.files) {
    EXPECT_EQ(hex(read_file(name)), hex(bytes)) << name;
    expected.push_back(name);
  }
  EXPECT_EQ(all_entries(), sorted(expected));
}

const std::string kNamesItself = "$MACRO_FILE T.SRC\n$MACRO A;END_MACRO;\n";

INSTANTIATE_TEST_SUITE_P(
    Sources, SourceIsNeverWritten,
    ::testing::Values(
        SourceCase{"named by its own name", "T.SRC", {"T.SRC"}, kNamesItself,
                   "T.SRC(2, 19): ERROR 102: Output File Error", {}, {}},
        SourceCase{"named in another case", "t.src", {"t.src"}, kNamesItself,
                   "T.SRC(2, 19): ERROR 102: Output File Error", {}, {}},
        SourceCase{"reached through -P", "sub/t.src", {"SUB\\T.SRC", "-Psub"}, kNamesItself,
                   "SUB\\T.SRC(2, 19): ERROR 102: Output File Error", {}, {}},
        SourceCase{"a hard link to the source", "t.src", {"T.SRC"}, "$MACRO_FILE LIB\n$MACRO A;END_MACRO;\n",
                   "T.SRC(2, 19): ERROR 102: Output File Error", [] { fs::create_hard_link("t.src", "lib.mac"); }, {}},
        SourceCase{"a symbolic link to the source", "t.src", {"T.SRC"}, "$MACRO_FILE LIB\n$MACRO A;END_MACRO;\n",
                   "T.SRC(2, 19): ERROR 102: Output File Error", [] { fs::create_symlink("t.src", "lib.mac"); }, {}},
        SourceCase{"added to after a first macro", "t.src", {"T.SRC"}, "$MACRO A;END_MACRO;\n$MACRO_FILE T.SRC\n$MACRO B;END_MACRO;\n",
                   "T.SRC(3, 19): ERROR 102: Output File Error", {}, {{"A.MAC", empty_macro("A")}}}),
    case_name<SourceCase>);

// ------------------------------------------------------------ appending

struct AppendCase {
  std::string_view name;
  std::string existing;  // LIB.MAC before the run
  bool accepted;
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

// A record whose code block is `code_bytes` long, as the compiler writes
// one: the prefix, a RET (07) when the length is even, then 92 01 pairs (a
// simple command), END_MACRO and the final 00.
std::string big_record(std::string_view name, std::size_t code_bytes) {
  std::string code_hex(kEmptyMacroCode.substr(0, 14));
  if (code_bytes % 2 == 0) code_hex += " 07";
  for (std::size_t i = code_hex.size() / 3 + 1; i + 4 < code_bytes; i += 2) code_hex += " 92 01";
  code_hex += " 05 05 05 00";
  return record({name, code_hex});
}

// A library of two records, as an earlier run would have left it.
std::string library() { return empty_macro("OLD1") + record({"OLD2", "00 01 00 00 AA 92 06 05 05 05 00", 0x80}); }

// Three records of 15,000 bytes: their bytes cross the edges of the chunks
// the library is copied in.
std::string large_library() { return big_record("X", 15000) + big_record("Y", 15001) + big_record("Z", 15000); }

class Appending : public ::testing::TestWithParam<AppendCase> {};

TEST_P(Appending, OnlyToACompiledMacroFileWhichStaysWhole) {
  const AppendCase& c = GetParam();
  TempDir dir;
  write_file("t.src", kAppendToLib);
  write_file("lib.mac", c.existing);
  const RunResult result = run_quorc({"T.SRC"});
  EXPECT_EQ(read_file("A.MAC"), empty_macro("A"));
  if (c.accepted) {
    EXPECT_EQ(result.out, banner_and({"Output-file = LIB.MAC"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file("lib.mac")), hex(c.existing + empty_macro("B") + empty_macro("C")));
  } else {
    EXPECT_EQ(result.out, banner_and({"T.SRC(3, 19): ERROR 102: Output File Error"}));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(hex(read_file("lib.mac")), hex(c.existing));
  }
  EXPECT_EQ(all_entries(), (std::vector<std::string>{"A.MAC", "lib.mac", "t.src"}));
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, Appending,
    ::testing::Values(
        AppendCase{"an empty file", "", true},
        AppendCase{"a library of two records", library(), true},
        AppendCase{"records crossing the copy chunks", large_library(), true},
        AppendCase{"a text file", "hello, world\n", false},
        AppendCase{"a header cut short", library().substr(0, 26 + 16), false},
        AppendCase{"a code block cut short", library().substr(0, library().size() - 1), false},
        AppendCase{"a cut record far into the file", large_library().substr(0, 45000), false},
        AppendCase{"a byte after the last record", library() + "\x1a", false},
        AppendCase{"a second record without its signature", empty_macro("A") + "\xaa\x16" + empty_macro("B").substr(2), false},
        AppendCase{"a code length below the prefix", unhex("16 AA 01 41 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 00 00"), false}),
    case_name<AppendCase>);

TEST(Appending, ToTheFileThisRunWritesGoesAfterItsRecordsWhateverItHeldBefore) {
  TempDir dir;
  write_file("t.src", "$MACRO A;END_MACRO;\n$MACRO_FILE A\n$MACRO B;END_MACRO;\n");
  write_file("a.mac", "not a compiled macro file");
  const RunResult result = run_quorc({"T.SRC"});
  EXPECT_EQ(result.out, banner_and({"Output-file = A.MAC"}));
  EXPECT_EQ(hex(read_file("a.mac")), hex(empty_macro("A") + empty_macro("B")));
  EXPECT_EQ(all_entries(), (std::vector<std::string>{"a.mac", "t.src"}));
}

TEST(Appending, ToSomethingThatIsNoFileIsRefused) {
  TempDir dir;
  write_file("t.src", kAppendToLib);
  fs::create_directory("lib.mac");
  ASSERT_EQ(mkfifo("A.MAC", 0600), 0);  // for the first macro: no writer may hang on it
  const RunResult result = run_quorc({"T.SRC"});
  EXPECT_EQ(result.out, banner_and({"T.SRC(1, 19): ERROR 102: Output File Error"}));
  fs::remove("A.MAC");
  const RunResult second = run_quorc({"T.SRC"});
  EXPECT_EQ(second.out, banner_and({"T.SRC(3, 19): ERROR 102: Output File Error"}));
  EXPECT_EQ(all_entries(), (std::vector<std::string>{"A.MAC", "lib.mac", "t.src"}));
  EXPECT_TRUE(fs::is_directory("lib.mac"));
}

// ------------------------------------------------------------ replacing

TEST(Replacing, TheFileIsMatchedIgnoringCaseAndNewOnesAreUpperCased) {
  TempDir dir;
  fs::create_directory("sub");
  write_file("sub/x.mac", "old contents");
  write_file("t.src", "$MACRO_FILE SUB\\X\n$MACRO A;END_MACRO;\n");
  EXPECT_EQ(run_quorc({"T.SRC"}).out, banner_and({"Output-file = SUB\\X.MAC"}));
  write_file("t.src", "$MACRO_FILE sub\\new\n$MACRO A;END_MACRO;\n");
  EXPECT_EQ(run_quorc({"T.SRC"}).out, banner_and({"Output-file = SUB\\NEW.MAC"}));
  EXPECT_EQ(all_entries(), (std::vector<std::string>{"sub", "sub/NEW.MAC", "sub/x.mac", "t.src"}));
  EXPECT_EQ(read_file("sub/x.mac"), empty_macro("A"));
  EXPECT_EQ(read_file("sub/NEW.MAC"), empty_macro("A"));
}

TEST(Replacing, ASymbolicLinkStaysAndTheFileItLeadsToIsReplaced) {
  TempDir dir;
  fs::create_directory("real");
  write_file("real/thing.mac", "old");
  fs::create_symlink("real/thing.mac", "LINK.MAC");
  write_file("t.src", "$MACRO_FILE LINK\n$MACRO A;END_MACRO;\n");
  EXPECT_EQ(run_quorc({"T.SRC"}).status, 0);
  EXPECT_TRUE(fs::is_symlink("LINK.MAC"));
  EXPECT_EQ(read_file("real/thing.mac"), empty_macro("A"));
  EXPECT_EQ(all_entries(), (std::vector<std::string>{"LINK.MAC", "real", "real/thing.mac", "t.src"}));
}

// A link to a file that does not exist yet: the file is made where the link
// leads, through a chain of links too, and every link stays a link.
TEST(Replacing, ADanglingLinkStaysALinkAndTheFileItNamesIsMade) {
  struct Case {
    std::string_view name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it holds
    std::string made;
  };
  const std::vector<Case> cases = {
      {"a link to a new file beside it", {{"LINK.MAC", "NEW.MAC"}}, "NEW.MAC"},
      {"a link into another directory", {{"LINK.MAC", "real/new.mac"}}, "real/new.mac"},
      {"a chain of links, relative to each one's directory",
       {{"LINK.MAC", "real/hop.mac"}, {"real/hop.mac", "last.mac"}}, "real/last.mac"},
      {"an absolute link", {{"LINK.MAC", "@/real/abs.mac"}}, "real/abs.mac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory("real");
    std::vector<std::string> expected = {"real", "t.src", c.made};
    for (const auto& [link, target] : c.links) {
      const std::string held = target.starts_with('@') ? fs::current_path().string() + target.substr(1) : target;
      fs::create_symlink(held, link);
      expected.push_back(link);
    }
    write_file("t.src", "$MACRO_FILE LINK\n$MACRO A;END_MACRO;\n");
    EXPECT_EQ(run_quorc({"T.SRC"}).out, banner_and({"Output-file = LINK.MAC"}));
    for (const auto& [link, target] : c.links) EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(hex(read_file(c.made)), hex(empty_macro("A")));
    EXPECT_EQ(all_entries(), sorted(expected));
  }
}

// A link into a directory that does not exist, and links that lead round in
// a loop, name no file that can be made: error 102, and the links stay.
TEST(Replacing, ALinkToNoPossibleFileIsError102AndStays) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
      {{"LINK.MAC", "missing/new.mac"}},
      {{"LINK.MAC", "LOOP.MAC"}, {"LOOP.MAC", "LINK.MAC"}},
  };
  for (const auto& links : cases) {
    SCOPED_TRACE(links.back().second);
    TempDir dir;
    std::vector<std::string> expected = {"t.src"};
    for (const auto& [link, target] : links) {
      fs::create_symlink(target, link);
      expected.push_back(link);
    }
    write_file("t.src", "$MACRO_FILE LINK\n$MACRO A;END_MACRO;\n");
    const RunResult result = run_quorc({"T.SRC"});
    EXPECT_EQ(result.out, banner_and({"T.SRC(2, 19): ERROR 102: Output File Error"}));
    EXPECT_EQ(result.status, 2);
    for (const auto& [link, target] : links) {
      EXPECT_TRUE(fs::is_symlink(link)) << link;
      EXPECT_EQ(fs::read_symlink(link).string(), target);
    }
    EXPECT_EQ(all_entries(), sorted(expected));
  }
}

TEST(Replacing, ADirectoryOrAFifoInTheWayIsError102) {
  TempDir dir;
  write_file("t.src", "$MACRO A;END_MACRO;\n");
  fs::create_directory("a.mac");
  EXPECT_EQ(run_quorc({"T.SRC"}).out, banner_and({"T.SRC(1, 19): ERROR 102: Output File Error"}));
  fs::remove("a.mac");
  ASSERT_EQ(mkfifo("a.mac", 0600), 0);
  EXPECT_EQ(run_quorc({"T.SRC"}).out, banner_and({"T.SRC(1, 19): ERROR 102: Output File Error"}));
  EXPECT_EQ(all_entries(), (std::vector<std::string>{"a.mac", "t.src"}));
}

// Runs the compiler with a umask and answers the permissions the target got.
fs::perms permissions_after_run(mode_t mask) {
  const mode_t previous = umask(mask);
  const RunResult result = run_quorc({"T.SRC"});
  umask(previous);
  EXPECT_EQ(result.status, 0);
  return fs::status("A.MAC").permissions();
}

TEST(Replacing, ANewFileGetsWhatTheUmaskLeavesAndAnExistingOneKeepsItsPermissions) {
  TempDir dir;
  write_file("t.src", "$MACRO A;END_MACRO;\n");
  EXPECT_EQ(permissions_after_run(022), fs::perms(0644));
  fs::remove("A.MAC");
  EXPECT_EQ(permissions_after_run(077), fs::perms(0600));
  for (const fs::perms kept : {fs::perms(0640), fs::perms(0604), fs::perms(0755)}) {
    fs::permissions("A.MAC", kept);
    EXPECT_EQ(permissions_after_run(022), kept);
  }
  EXPECT_EQ(read_file("A.MAC"), empty_macro("A"));
}

TEST(Replacing, AnExistingFileKeepsItsOwnerWhereTheSystemAllowsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only a privileged process may give a file away";
  TempDir dir;
  write_file("t.src", "$MACRO A;END_MACRO;\n");
  write_file("A.MAC", "old");
  ASSERT_EQ(chown("A.MAC", 4321, 4322), 0);
  EXPECT_EQ(run_quorc({"T.SRC"}).status, 0);
  struct stat st {};
  ASSERT_EQ(stat("A.MAC", &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

// Runs `body` in a child process under an unprivileged user when this one is
// privileged (the scratch directory opened to it); answers the child's exit status.
int as_unprivileged_user(const std::function<int()>& body) {
  if (geteuid() != 0) return body();
  fs::permissions(".", fs::perms::all);
  const pid_t child = fork();
  if (child == 0) {
    const uid_t nobody = 65534;
    if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(101);
    _exit(body());
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

TEST(Replacing, AFileThisUserMayNotWriteIsError102AndStays) {
  TempDir dir;
  write_file("t.src", "$MACRO A;END_MACRO;\n");
  write_file("A.MAC", "read only");
  fs::permissions("t.src", fs::perms(0644));
  fs::permissions("A.MAC", fs::perms(0444));
  const int status = as_unprivileged_user([] {
    const RunResult result = run_quorc({"T.SRC"});
    return result.out == banner_and({"T.SRC(1, 19): ERROR 102: Output File Error"}) ? result.status : 99;
  });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(read_file("A.MAC"), "read only");
  EXPECT_EQ(all_entries(), (std::vector<std::string>{"A.MAC", "t.src"}));
}

// Two runs at once, made deterministic: the second one runs whole inside the
// first, at the first one's chosen operation. Each leaves a complete result.
TEST(Replacing, ARunInTheMiddleOfAnotherLeavesOneCompleteResult) {
  TempDir dir;
  write_file("one.src", "$MACRO_FILE OUT\n$MACRO ONE;END_MACRO;\n$MACRO TWO;END_MACRO;\n");
  write_file("other.src", "$MACRO_FILE OUT\n$MACRO OTHER;END_MACRO;\n");
  const std::string previous = empty_macro("OLD");
  for (const FileOp moment : {FileOp::write, FileOp::rename}) {
    SCOPED_TRACE(static_cast<int>(moment));
    write_file("OUT.MAC", previous);
    std::string seen_inside;
    RunOptions options;
    options.file_hook.before = [&seen_inside, moment](FileOp op, std::string_view) -> Status {
      if (op == moment && seen_inside.empty()) {
        EXPECT_EQ(run_quorc({"OTHER.SRC"}).status, 0);
        seen_inside = read_file("OUT.MAC");
      }
      return 0;
    };
    EXPECT_EQ(run_quorc({"ONE.SRC"}, options).status, 0);
    EXPECT_EQ(hex(seen_inside), hex(empty_macro("OTHER")));
    EXPECT_EQ(hex(read_file("OUT.MAC")), hex(empty_macro("ONE") + empty_macro("TWO")));
    EXPECT_EQ(all_entries(), (std::vector<std::string>{"OUT.MAC", "one.src", "other.src"}));
  }
}

// Runs adding to one library wait for each other: the second, started while
// the first holds the library's lock, adds its record after the first one's.
TEST(Appending, RunsAddingToOneLibraryAtOnceEachAddTheirRecords) {
  TempDir dir;
  write_file("one.src", "$MACRO A;END_MACRO;\n$MACRO_FILE LIB\n$MACRO ONE;END_MACRO;\n");
  write_file("other.src", "$MACRO B;END_MACRO;\n$MACRO_FILE LIB\n$MACRO OTHER;END_MACRO;\n");
  write_file("LIB.MAC", library());
  std::thread other;
  int other_status = -1;
  RunOptions options;
  options.file_hook.before = [&](FileOp op, std::string_view path) -> Status {
    if (op == FileOp::read && path.ends_with("/LIB.MAC") && !other.joinable()) {
      other = std::thread([&other_status] { other_status = run_quorc({"OTHER.SRC"}).status; });
    }
    return 0;
  };
  EXPECT_EQ(run_quorc({"ONE.SRC"}, options).status, 0);
  ASSERT_TRUE(other.joinable());
  other.join();
  EXPECT_EQ(other_status, 0);
  EXPECT_EQ(hex(read_file("LIB.MAC")), hex(library() + empty_macro("ONE") + empty_macro("OTHER")));
  EXPECT_EQ(all_entries(), (std::vector<std::string>{"A.MAC", "B.MAC", "LIB.MAC", "one.src", "other.src"}));
}

// ------------------------------------------------------------ injected faults

struct Fault {
  FileOp op;
  int call;  // the n-th call of that operation, counted from 1; 0 for every call
  Status code;
};

// A hook that fails the chosen calls with their codes.
io::FileHook failing(std::vector<Fault> faults) {
  auto counts = std::make_shared<std::map<FileOp, int>>();
  return {[faults = std::move(faults), counts](FileOp op, std::string_view) -> Status {
    const int call = ++(*counts)[op];
    for (const Fault& fault : faults) {
      if (fault.op == op && (fault.call == 0 || fault.call == call)) return fault.code;
    }
    return 0;
  }};
}

struct FaultCase {
  std::string_view name;
  std::string source;
  std::vector<Fault> faults;
  std::string out;                           // the line after the banner
  int status;
  std::map<std::string, std::string> files;  // every file besides t.src, with its contents after the run
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Lines 2 to 328 of 100 bytes after the first macro's line, then more: the
// reader's first chunk of 32,751 bytes ends 31 characters into line 329.
std::string source_of_two_chunks() {
  std::string source = "$MACRO A;END_MACRO;\n";
  for (int i = 0; i < 400; ++i) source += std::string(99, ';') + "\n";
  return source + "$MACRO B;END_MACRO;\n";
}

const std::string kPrevious = "previous contents";
const std::string kA = empty_macro("A");

// A one-line macro of 20,000 RET statements, and its record.
constexpr std::size_t kBigReturns = 20000;
std::string big_macro_source(std::string_view name) {
  std::string line = "$MACRO " + std::string(name) + ";";
  for (std::size_t i = 0; i < kBigReturns; ++i) line += "RET;";
  return line + "END_MACRO;\n";
}
std::string big_macro(std::string_view name) {
  std::string code_hex(kEmptyMacroCode.substr(0, 14));
  for (std::size_t i = 0; i < kBigReturns; ++i) code_hex += " 07";
  return record({name, code_hex + std::string(kEmptyMacroCode.substr(14))});
}
// The position of the error 102 reported for a big macro on `line` whose
// name has `name_length` characters.
std::string big_macro_error(std::size_t line, std::size_t name_length = 1) {
  return "T.SRC(" + std::to_string(line) + ", " + std::to_string(18 + name_length + 4 * kBigReturns) +
         "): ERROR 102: Output File Error";
}

// The big macros B01, B02 and on that fill one write of the output whole:
// the next record goes out in a write of its own.
constexpr std::size_t kBigNameLength = 3;
std::size_t big_macros_in_a_write() { return kOutputBufferBytes / big_macro("B01").size(); }
struct BigMacros {
  std::string source;   // one a line
  std::string records;  // of all but the last
};
BigMacros one_write_and_one_more() {
  BigMacros big;
  for (std::size_t i = 1; i <= big_macros_in_a_write() + 1; ++i) {
    const std::string name = (i < 10 ? "B0" : "B") + std::to_string(i);
    big.source += big_macro_source(name);
    if (i <= big_macros_in_a_write()) big.records += big_macro(name);
  }
  return big;
}

// One fault at each step of a run that writes A.MAC (holding kPrevious
// before) or adds to LIB.MAC (holding library()).
std::vector<FaultCase> fault_cases() {
  const std::string error_at_a = "T.SRC(1, 19): ERROR 102: Output File Error";
  const std::string error_at_end = "T.SRC(3, 1): ERROR 102: Output File Error";
  const std::string lib = library();
  const std::string two_big = big_macro_source("A") + big_macro_source("B");
  // A first write of big records, then one of the last: A.MAC, then LIB.MAC.
  const BigMacros big = one_write_and_one_more();
  const std::string to_a = big_macro_source("A") + big.source;
  const std::string a_records = big_macro("A") + big.records.substr(0, big.records.size() - big_macro("B01").size());
  const std::size_t a_last_line = 1 + big_macros_in_a_write();
  const std::string big_to_lib = "$MACRO A;END_MACRO;\n$MACRO_FILE LIB\n" + big.source;
  const std::size_t lib_last_line = 2 + big_macros_in_a_write() + 1;
  return {
      {"no fault", kTwoMacros, {}, "Output-file = A.MAC", 0, {{"A.MAC", kA + empty_macro("B")}}},
      {"the temporary file cannot be created", kTwoMacros, {{FileOp::create, 1, EACCES}}, error_at_a, 2,
       {{"A.MAC", kPrevious}}},
      {"the one write of small records", kTwoMacros, {{FileOp::write, 1, ENOSPC}}, error_at_a, 2, {{"A.MAC", kPrevious}}},
      {"the first record's write", two_big, {{FileOp::write, 1, EIO}}, big_macro_error(1), 2, {{"A.MAC", kPrevious}}},
      {"a later record's write", to_a, {{FileOp::write, 2, ENOSPC}}, big_macro_error(a_last_line, kBigNameLength), 2,
       {{"A.MAC", a_records}}},
      {"a later record's write past the size limit", to_a, {{FileOp::write, 2, EFBIG}}, big_macro_error(a_last_line, kBigNameLength), 2,
       {{"A.MAC", a_records}}},
      {"a failed record that cannot be cut off", to_a, {{FileOp::write, 2, EFBIG}, {FileOp::truncate, 1, EIO}},
       big_macro_error(a_last_line, kBigNameLength), 2, {{"A.MAC", kPrevious}}},
      {"the permissions of the existing target", kTwoMacros, {{FileOp::set_mode, 1, EPERM}}, error_at_a, 2,
       {{"A.MAC", kPrevious}}},
      {"every look at the target", kTwoMacros, {{FileOp::stat, 0, EIO}}, error_at_a, 2, {{"A.MAC", kPrevious}}},
      {"the close of the temporary file", kTwoMacros, {{FileOp::close, 1, EIO}}, error_at_end, 2,
       {{"A.MAC", kPrevious}}},
      {"the close of the source", kTwoMacros, {{FileOp::close, 2, EIO}}, "Output-file = A.MAC", 0,
       {{"A.MAC", kA + empty_macro("B")}}},
      {"the rename", kTwoMacros, {{FileOp::rename, 1, EXDEV}}, error_at_end, 2, {{"A.MAC", kPrevious}}},
      {"the rename after an error", "$MACRO A;END_MACRO;\n$MACRO B;\nnonsense;\n", {{FileOp::rename, 1, EIO}},
       "T.SRC(3, 1): ERROR 1: Syntax Error:  'NONSENSE'", 2, {{"A.MAC", kPrevious}}},
      {"the source cannot be opened", kTwoMacros, {{FileOp::open, 1, EACCES}}, "T.SRC(1, 1): ERROR 101: File NOT Found",
       2, {{"A.MAC", kPrevious}}},
      {"no directory may be listed", kTwoMacros, {{FileOp::list, 0, EACCES}}, "T.SRC(1, 1): ERROR 101: File NOT Found",
       2, {{"A.MAC", kPrevious}}},
      {"the first read of the source", kTwoMacros, {{FileOp::read, 1, EIO}},
       "T.SRC(1, 1): ERROR 105: Source file read error", 2, {{"A.MAC", kPrevious}}},
      {"a later read of the source", source_of_two_chunks(), {{FileOp::read, 2, EIO}},
       "T.SRC(329, 32): ERROR 105: Source file read error", 2, {{"A.MAC", kA}}},
      {"the library cannot be opened", kAppendToLib, {{FileOp::open, 2, EACCES}}, "T.SRC(3, 19): ERROR 102: Output File Error", 2,
       {{"A.MAC", kA}, {"LIB.MAC", lib}}},
      {"the library cannot be read", kAppendToLib, {{FileOp::read, 2, EIO}}, "T.SRC(3, 19): ERROR 102: Output File Error", 2,
       {{"A.MAC", kA}, {"LIB.MAC", lib}}},
      {"the copy of the library", kAppendToLib, {{FileOp::write, 1, ENOSPC}}, "T.SRC(3, 19): ERROR 102: Output File Error", 2,
       {{"A.MAC", kA}, {"LIB.MAC", lib}}},
      {"the record after the library", kAppendToLib, {{FileOp::write, 3, ENOSPC}}, "T.SRC(3, 19): ERROR 102: Output File Error", 2,
       {{"A.MAC", kA}, {"LIB.MAC", lib}}},
      {"the second write after the library", big_to_lib, {{FileOp::write, 4, ENOSPC}}, big_macro_error(lib_last_line, kBigNameLength), 2,
       {{"A.MAC", kA}, {"LIB.MAC", lib + big.records}}},
  };
}

class InjectedFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InjectedFaults, LeaveWholeRecordsOrThePreviousFile) {
  const FaultCase& c = GetParam();
  TempDir dir;
  write_file("t.src", c.source);
  write_file("A.MAC", kPrevious);
  write_file("LIB.MAC", library());
  RunOptions options;
  options.file_hook = failing(c.faults);
  const RunResult result = run_quorc({"T.SRC"}, options);
  EXPECT_EQ(result.out, banner_and({c.out}));
  EXPECT_EQ(result.status, c.status);
  std::vector<std::string> expected = {"t.src"};
  for (const auto& [name, bytes] : c.files) {
    EXPECT_EQ(hex(read_file(name)), hex(bytes)) << name;
    expected.push_back(name);
  }
  if (c.files.count("LIB.MAC") == 0) expected.push_back("LIB.MAC");
  EXPECT_EQ(all_entries(), sorted(expected));
}

INSTANTIATE_TEST_SUITE_P(Faults, InjectedFaults, ::testing::ValuesIn(fault_cases()),
                         case_name<FaultCase>);

// Memory that runs out at the n-th call of an operation, wherever the run
// is then: error 29 at the token in hand, no temporary file, and every
// target not yet moved into place as it was before the run, even one whose
// records were complete.
TEST(OutOfMemory, AnywhereIsError29AndLeavesEveryTargetAsItWas) {
  struct Case {
    std::string_view name;
    std::string source;
    FileOp op;
    int call;
    std::string_view position;
    std::string a_mac = kPrevious;  // A.MAC after the run
  };
  const std::vector<Case> cases = {
      {"the first read of the source", kTwoMacros, FileOp::read, 1, "1, 1"},
      {"the look at the target", kTwoMacros, FileOp::stat, 3, "1, 19"},
      {"the write of the records", kTwoMacros, FileOp::write, 1, "3, 1"},
      {"the name given to the temporary file", kTwoMacros, FileOp::link, 1, "3, 1"},
      {"the move over the target", kTwoMacros, FileOp::rename, 1, "3, 1"},
      {"the copy of the library", kAppendToLib, FileOp::read, 2, "3, 19"},
      {"the move over the library, after that of A.MAC", kAppendToLib, FileOp::rename, 2, "5, 1", kA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file("t.src", c.source);
    write_file("A.MAC", kPrevious);
    write_file("LIB.MAC", library());
    RunOptions options;
    auto calls = std::make_shared<int>(0);
    options.file_hook.before = [&c, calls](FileOp op, std::string_view) -> Status {
      if (op == c.op && ++*calls == c.call) throw std::bad_alloc();
      return 0;
    };
    const RunResult result = run_quorc({"T.SRC"}, options);
    EXPECT_EQ(result.out, banner_and({"T.SRC(" + std::string(c.position) + "): ERROR 29: Out of Memory for Compiler"}));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(hex(read_file("A.MAC")), hex(c.a_mac));
    EXPECT_EQ(hex(read_file("LIB.MAC")), hex(library()));
    EXPECT_EQ(all_entries(), (std::vector<std::string>{"A.MAC", "LIB.MAC", "t.src"}));
  }
}

// Where the file system has no unnamed files, the temporary file is named;
// a run killed before it could remove its own leaves it behind, and the
// next run into that directory removes it. Only files of that name pattern,
// of a process that no longer exists, that hold records or nothing go.
TEST(KilledRunsTemporaryFiles, GoWithTheNextRunIntoTheirDirectoryAndNothingElseDoes) {
  TempDir dir;
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(getpid());
  const std::vector<std::pair<std::string, std::string>> removed = {
      {".A.MAC." + dead + ".0.tmp", empty_macro("X")},
      {".LIB.MAC." + dead + ".3.tmp", ""},
  };
  const std::vector<std::pair<std::string, std::string>> kept = {
      {".A.MAC." + dead + ".1.tmp", "another program's bytes"},
      {".A.MAC." + alive + ".7.tmp", empty_macro("X")},
      {".A.MAC.1.0.tmp", empty_macro("X")},
      {".A.MAC.tmp", ""},
      {".A.MAC." + dead + ".x.tmp", ""},
      {"A.MAC." + dead + ".0.tmp", ""},
      {".." + dead + ".0.tmp", ""},
  };
  for (const auto& [name, bytes] : removed) write_file(name, bytes);
  for (const auto& [name, bytes] : kept) write_file(name, bytes);
  fs::create_symlink("A.MAC", ".B.MAC." + dead + ".0.tmp");
  write_file("t.src", kTwoMacros);
  RunOptions options;
  options.file_hook.before = [](FileOp op, std::string_view path) -> Status {
    return op == FileOp::create && path.ends_with("/") ? EOPNOTSUPP : 0;
  };
  EXPECT_EQ(run_quorc({"T.SRC"}, options).out, banner_and({"Output-file = A.MAC"}));
  EXPECT_EQ(hex(read_file("A.MAC")), hex(kA + empty_macro("B")));
  std::vector<std::string> expected = {"A.MAC", "t.src", ".B.MAC." + dead + ".0.tmp"};
  for (const auto& [name, bytes] : kept) {
    EXPECT_EQ(read_file(name), bytes) << name;
    expected.push_back(name);
  }
  EXPECT_EQ(all_entries(), sorted(expected));
}

// What the hook is shown for one plain run, in order: the fuzzer and the
// fault tests rely on every file operation passing through it.
TEST(FileHook, SeesEveryOperationWithItsHostPath) {
  TempDir dir;
  write_file("t.src", kTwoMacros);
  write_file("a.mac", kPrevious);
  std::vector<std::pair<FileOp, std::string>> seen;
  RunOptions options;
  options.file_hook.before = [&seen](FileOp op, std::string_view path) -> Status {
    seen.emplace_back(op, std::string(path));
    return 0;
  };
  EXPECT_EQ(run_quorc({"T.SRC"}, options).status, 0);
  const fs::path real_dir = fs::canonical(dir.path);
  const std::string target = (real_dir / "a.mac").string();
  const std::string temp = (real_dir / (".a.mac." + std::to_string(getpid()) + ".0.tmp")).string();
  // The temporary file is made without a name in the target's directory and
  // is named just before the move.
  const std::string unnamed = real_dir.string() + "/";
  const std::vector<std::pair<FileOp, std::string>> expected = {
      {FileOp::stat, "./T.SRC"},  {FileOp::list, "."},         {FileOp::open, "t.src"},
      {FileOp::read, "t.src"},    {FileOp::stat, "./A.MAC"},   {FileOp::list, "."},
      {FileOp::stat, "a.mac"},    {FileOp::stat, target},
      {FileOp::stat, target},     {FileOp::create, unnamed},   {FileOp::set_mode, unnamed},
      {FileOp::write, unnamed},   {FileOp::link, temp},        {FileOp::close, temp},
      {FileOp::stat, target},     {FileOp::rename, target},    {FileOp::close, "t.src"},
  };
  EXPECT_EQ(seen, expected);
}

// ------------------------------------------------------------ stop signals

// Runs the compiler in a child process that blocks `signal_number` as the
// executable does; the hook raises it at the first write, which takes all
// the records. Answers the child's wait status.
int run_stopped_at_a_write(int signal_number) {
  const pid_t child = fork();
  if (child == 0) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal_number);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    RunOptions options;
    auto writes = std::make_shared<int>(0);
    options.file_hook.before = [writes, signal_number](FileOp op, std::string_view) -> Status {
      if (op == FileOp::write && ++*writes == 1) raise(signal_number);
      return 0;
    };
    std::ostringstream out;
    const std::vector<std::string> params = {"T.SRC"};
    run_compiler(params, out, options);
    _exit(100);  // the run should have ended by the signal
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  return wait_status;
}

TEST(StopSignals, EndTheRunByTheSignalAndLeaveThePreviousFileWhole) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    write_file("t.src", "$MACRO A;END_MACRO;\n$MACRO B;END_MACRO;\n$MACRO C;END_MACRO;\n");
    write_file("A.MAC", kPrevious);
    const int wait_status = run_stopped_at_a_write(signal_number);
    ASSERT_TRUE(WIFSIGNALED(wait_status)) << "exit status " << WEXITSTATUS(wait_status);
    EXPECT_EQ(WTERMSIG(wait_status), signal_number);
    EXPECT_EQ(read_file("A.MAC"), kPrevious);
    EXPECT_EQ(all_entries(), (std::vector<std::string>{"A.MAC", "t.src"}));
  }
}

// ------------------------------------------------------------ the console

// A console that takes `room` bytes and then fails, as a pipe does whose
// reader went away or a full disk.
class ShortConsole : public std::streambuf {
 public:
  explicit ShortConsole(std::size_t room) : room_(room) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (room_ == 0) return traits_type::eof();
    --room_;
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    const auto taken = std::min(static_cast<std::size_t>(count), room_);
    room_ -= taken;
    return static_cast<std::streamsize>(taken);
  }

 private:
  std::size_t room_;
};

TEST(Console, AFailedConsoleWriteChangesNothingButTheExitStatus) {
  TempDir dir;
  write_file("t.src", kTwoMacros);
  const std::size_t banner_line = kBanner.size() + 2;
  for (const std::size_t room : {std::size_t{0}, std::size_t{1}, banner_line, banner_line + 5}) {
    SCOPED_TRACE(room);
    fs::remove("A.MAC");
    ShortConsole console(room);
    std::ostream out(&console);
    const std::vector<std::string> params = {"T.SRC"};
    EXPECT_EQ(run_compiler_checked(params, out), 2);
    EXPECT_EQ(hex(read_file("A.MAC")), hex(kA + empty_macro("B")));
  }
  ShortConsole roomy(1000);
  std::ostream out(&roomy);
  const std::vector<std::string> params = {"T.SRC"};
  EXPECT_EQ(run_compiler_checked(params, out), 0);
}

}  // namespace
}  // namespace quorc::test
