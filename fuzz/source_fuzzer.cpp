// libFuzzer entry: every input is compiled as the source file T.SRC, and the
// run must keep the promises made for bad input: exit status 0 or 2, the
// banner and one result line (after any $MACRO_FILE warnings), and only
// whole records in the files it leaves. A broken promise aborts, so that
// libFuzzer keeps the input; the sanitizers catch the rest.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_compiler.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBanner = "Quorvex Macro Language Compiler V3.01b";
constexpr std::string_view kSourceFile = "t.src";

[[noreturn]] void fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "source_fuzzer: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Made once and entered, so that the output files the sources name land in
// it; emptied before every input.
void enter_fresh_scratch_directory() {
  static const fs::path scratch = [] {
    std::string pattern = (fs::temp_directory_path() / "quorc-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp failed", pattern);
    fs::current_path(pattern);
    return fs::path(pattern);
  }();
  for (const auto& entry : fs::directory_iterator(scratch)) fs::remove_all(entry.path());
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

// The console lines without their CR LF; a missing final CR LF fails.
std::vector<std::string_view> console_lines(std::string_view out) {
  std::vector<std::string_view> all;
  std::size_t start = 0;
  for (std::size_t end = out.find("\r\n"); end != std::string_view::npos; end = out.find("\r\n", start)) {
    all.push_back(out.substr(start, end - start));
    start = end + 2;
  }
  if (start != out.size()) fail("output does not end in CR LF", out);
  return all;
}

void check_console(int status, std::string_view out) {
  if (status != quorc::kExitOk && status != quorc::kExitError) fail("exit status neither 0 nor 2", out);
  const std::vector<std::string_view> all = console_lines(out);
  if (all.size() < 2 || all.front() != kBanner) fail("no banner and result line", out);
  for (std::size_t i = 1; i + 1 < all.size(); ++i) {
    if (!all[i].starts_with("T.SRC(") || !all[i].ends_with("): WARNING $MACRO_FILE already defined")) {
      fail("more than one result line", out);
    }
  }
  const std::string_view last = all.back();
  const bool is_error = last.starts_with("T.SRC(") && last.find("): ERROR ") != std::string_view::npos;
  if (status == quorc::kExitError && !is_error) fail("status 2 without an error line", out);
  if (status == quorc::kExitOk && !last.starts_with("Output-file = ")) fail("status 0 without Output-file", out);
}

// Records back to back: 16 AA, counted name of 9 bytes, flags, mode, key,
// the little-endian code length N (at least the 5-byte prefix), N bytes.
void check_records(const fs::path& path) {
  const std::string bytes = read_whole_file(path);
  if (bytes.empty()) fail("empty output file", path.string());
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 17 || bytes[at] != '\x16' || bytes[at + 1] != '\xaa') {
      fail("broken record header", path.string());
    }
    const std::size_t length =
        static_cast<unsigned char>(bytes[at + 15]) + 256u * static_cast<unsigned char>(bytes[at + 16]);
    if (length < 5 || bytes.size() - at - 17 < length) fail("broken record length", path.string());
    at += 17 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  // A backslash separates directories in the output names a source gives,
  // and "..\X" would write outside the scratch directory.
  if (source.find('\\') != std::string_view::npos) return 0;
  enter_fresh_scratch_directory();
  write_source(source);
  const std::vector<std::string> params = {"T.SRC"};
  std::ostringstream out;
  const int status = quorc::run_compiler(params, out);
  check_console(status, out.str());
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.path().filename() != kSourceFile) check_records(entry.path());
  }
  return 0;
}
