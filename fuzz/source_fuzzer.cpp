// libFuzzer entry: every input is compiled as the source file T.SRC, and the
// run must keep the promises made for bad input: exit status 0 or 2, the
// banner and one result line (after any $MACRO_FILE warnings), only whole
// records in the files it leaves, and no file touched outside the scratch
// directory. After a run without error, the one file written must hold the
// records that the same source gives compiled in memory, which the memory
// fuzzer holds to the round trip; so this slower target need not recover
// them again. A broken promise aborts, so that libFuzzer keeps the input;
// the sanitizers catch the rest.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_compiler.hpp"
#include "support/memory_promises.hpp"
#include "support/run_promises.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSourceFile = "t.src";
constexpr std::string_view kWorkDirectory = "work";

[[noreturn]] void fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "source_fuzzer: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// A guard directory holding only the working directory, which is entered so
// that the output files the sources name land in it. A name that climbs out
// of the working directory shows up as a second entry of the guard.
const fs::path& guard_directory() {
  static const fs::path guard = [] {
    std::string pattern = (fs::temp_directory_path() / "quorc-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp failed", pattern);
    const fs::path work = fs::path(pattern) / kWorkDirectory;
    fs::create_directory(work);
    fs::current_path(work);
    return fs::path(pattern);
  }();
  return guard;
}

// Empties the working directory before an input.
void enter_fresh_scratch_directory() {
  const fs::path work = guard_directory() / kWorkDirectory;
  for (const auto& entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
}

void write_source(std::string_view bytes) {
  std::ofstream out(std::string(kSourceFile), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write the source", kSourceFile);
}

std::string read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether a host path the compiler works on lies inside the working
// directory; relative paths are relative to it.
bool inside_work_directory(std::string_view host_path) {
  static const fs::path work = fs::canonical(guard_directory() / kWorkDirectory);
  const fs::path path = (work / fs::path(host_path)).lexically_normal();
  const auto [end, unused] = std::mismatch(work.begin(), work.end(), path.begin(), path.end());
  return end == work.end();
}

// Lets the compiler look anywhere but open, change or remove files only
// inside the working directory: a source may name any path for its output,
// and such a run must end in error 102 instead of writing there.
quorc::io::Status sandbox(quorc::io::FileOp op, std::string_view host_path) {
  using quorc::io::FileOp;
  if (op == FileOp::list || op == FileOp::stat || inside_work_directory(host_path)) return 0;
  return EACCES;
}

// Nothing but the working directory in the guard.
void check_guard() {
  for (const auto& entry : fs::directory_iterator(guard_directory())) {
    if (entry.path().filename() != kWorkDirectory) fail("a file outside the scratch directory", entry.path().string());
  }
}

// The files of the working directory but the source, by name.
using Files = std::map<std::string, std::string>;

Files written_files() {
  Files files;
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.path().filename() != kSourceFile) files[entry.path().filename().string()] = read_whole_file(entry.path());
  }
  return files;
}

// Only whole records in every file the run left.
void check_files(const Files& files) {
  for (const auto& [name, bytes] : files) {
    if (const std::string broken = quorc::test::broken_record_promise(bytes); !broken.empty()) fail(broken, name);
  }
}

// After a run without error: the records of the source compiled in memory
// in the one file written, or no file when there is no record.
void check_compiled(std::string_view source, const Files& files) {
  const quorc::test::MemoryRun in_memory = quorc::test::run_in_memory(source, false);
  if (in_memory.status != quorc::kExitOk) fail("compiled from the file but not in memory", in_memory.out);
  const std::string records = quorc::test::joined_records(in_memory);
  if (records.empty() && files.empty()) return;
  if (files.size() != 1) fail("not one compiled file", std::to_string(files.size()) + " files");
  if (files.begin()->second != records) {
    fail("the compiled file differs from the records compiled in memory", files.begin()->first);
  }
}

// One run of the compiler on the source.
int run_once(std::ostringstream& out) {
  const std::vector<std::string> params = {"T.SRC"};
  quorc::RunOptions options;
  options.file_hook.before = sandbox;
  return quorc::run_compiler(params, out, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  enter_fresh_scratch_directory();
  write_source(source);
  std::ostringstream out;
  const int status = run_once(out);
  if (const std::string broken = quorc::test::broken_console_promise(status, out.str(), "T.SRC"); !broken.empty()) {
    fail(broken, out.str());
  }
  const Files files = written_files();
  check_files(files);
  if (status == quorc::kExitOk) check_compiled(source, files);
  check_guard();
  return 0;
}
