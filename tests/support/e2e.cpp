/*
 * Runs the compiler inside the test process and builds the output and records to compare with.
 * Both run helpers go through run_compiler_checked, which notes each file about to be renamed into
 * place and examines those files once the run is over. A broken promise is added as a test failure
 * without changing the returned status. On the expected side, record lays out a macro's header and
 * code, and the other record builders rest on it.
 */
#include "support/e2e.hpp"

#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "support/run_promises.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {

int run_compiler_checked(std::span<const std::string> params, std::ostream& out, RunOptions options) {
  // Sources side by side put their files in place from several threads.
  auto placed = std::make_shared<std::vector<std::string>>();
  // The hook moves into the run with the options, so list and lock are shared with it and the list
  // can still be read here afterwards.
  auto placing = std::make_shared<std::mutex>();
  options.file_hook.before = [placed, placing, inner = std::move(options.file_hook)](io::FileOp op,
                                                                                     std::string_view path) {
    // The caller's own hook is asked first and its answer passed on, so a test can still inject
    // failures; a refused rename is not noted.
    const io::Status status = io::ask_hook(inner, op, path);
    if (op == io::FileOp::rename && status == io::kOk) {
      const std::lock_guard lock(*placing);
      placed->emplace_back(path);
    }
    return status;
  };
  const int status = run_compiler(params, out, std::move(options));
  for (const std::string& path : *placed) {
    // Paths are noted before the rename takes place, so a file may be absent after all.
    if (!std::filesystem::exists(path)) continue;
    const std::string bytes = read_file(path);
    const std::string broken = broken_record_promise(bytes);
    if (!broken.empty()) ADD_FAILURE() << path << ": " << broken;
    const std::string lost = broken_round_trip_promise(bytes_of(bytes), path);
    // The round trip is reported only for a file whose records are sound, which gives at most one
    // failure per file.
    if (broken.empty() && !lost.empty()) ADD_FAILURE() << path << ": " << lost;
  }
  return status;
}

Streams run_streams(const std::vector<std::string>& params) {
  std::ostringstream out;
  std::ostringstream err;
  RunOptions options;
  options.err = &err;
  Streams result;
  result.status = run_compiler_checked(params, out, std::move(options));
  result.out = out.str();
  result.err = err.str();
  return result;
}

RunResult run_quorc(const std::vector<std::string>& params, RunOptions options) {
  std::ostringstream out;
  RunResult result;
  result.status = run_compiler_checked(params, out, std::move(options));
  result.out = out.str();
  return result;
}

std::string lines(std::initializer_list<std::string_view> texts) {
  std::string all;
  for (const std::string_view text : texts) {
    all += text;
    all += "\r\n";
  }
  return all;
}

std::string banner_and(std::initializer_list<std::string_view> texts) {
  return lines({kBanner}) + lines(texts);
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

std::string test_name_of(std::string_view description) {
  std::string name;
  // The cast is needed because isalnum is undefined for negative values. "++ I;" becomes "___I_".
  for (const char c : description) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

std::string empty_macro(std::string_view name) { return record({name, kEmptyMacroCode}); }

std::vector<std::string> many_records(std::size_t bytes) {
  std::vector<std::string> records;
  std::size_t total = 0;
  // The total is checked before each record, so the last one may overshoot, and zero bytes give no
  // records.
  for (std::size_t n = 0; total < bytes; ++n) {
    // Every fifth the longest: 16381 assignments, a CR and END_MACRO make a
    // code block of 65,535 bytes.
    const std::size_t assignments = n % 5 == 4 ? 16381 : (n * 7919) % 2500;
    // Five prefix bytes, four for each assignment and six at the end: 5 + 65524 + 6 = 65535, the
    // most the two-byte size field can hold.
    std::string code = "00 01 00 00 AA ";
    for (std::size_t i = 0; i < assignments; ++i) code += "E4 " + hex(std::string(1, static_cast<char>(i % 256))) + " 02 01 ";
    code += "92 3A 05 05 05 00";
    const std::string name = "M" + std::to_string(n);
    records.push_back(record({name, code}));
    total += records.back().size();
  }
  return records;
}

std::string record(const RecordSpec& spec) {
  const std::string code = unhex(spec.code_hex);
  std::string bytes = unhex("16 AA");
  bytes += static_cast<char>(spec.name.size());
  bytes += spec.name;
  // The name may have at most eight characters, as the subtraction is unsigned. DEMO gets four
  // zeros.
  bytes.append(8 - spec.name.size(), '\0');
  bytes += static_cast<char>(spec.flags);
  bytes += static_cast<char>(spec.mode);
  bytes += static_cast<char>(spec.key & 0xFF);
  bytes += static_cast<char>(spec.key >> 8);
  // The size goes low byte first: 22 bytes of code give 16 00.
  bytes += static_cast<char>(code.size() & 0xFF);
  bytes += static_cast<char>(code.size() >> 8);
  return bytes + code;
}

}  // namespace quorc::test
