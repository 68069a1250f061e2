#include "driver/macro_file.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "diag/errors.hpp"
#include "driver/file_names.hpp"
#include "driver/output_files.hpp"
#include "driver/run_state.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// Forms the path of the file and remembers it for the run's final line.
std::string output_path(Run& run) {
  run.source.output_file_name = macro_file_path(run, run.source.macro_file_name);
  return run.source.output_file_name;
}

// The statements' code: the buffer after the code prefix, up to the code
// position, which stays inside the buffer unless error 29 was reported.
std::span<const std::uint8_t> statements_code(const MacroCode& code) {
  const std::size_t end = std::min<std::size_t>(code.header.code_length, code.buffer.size());
  const std::size_t begin = std::min(mac::kCodePrefixBytes, end);
  return std::span<const std::uint8_t>(code.buffer).subspan(begin, end - begin);
}

// Writes the current macro's record, its head and then the statements' code;
// every failure is error 102.
bool write_record(Run& run, OutputUse use) {
  stop_if_signalled(run);
  PendingOutput* output = open_output(run, output_path(run), use);
  const std::array<std::uint8_t, mac::kHeadBytes> head = mac::encode_head(run.code.header);
  const std::array<std::span<const std::uint8_t>, 2> pieces = {std::span<const std::uint8_t>(head),
                                                              statements_code(run.code)};
  if (output == nullptr || !add_record(run, *output, pieces)) {
    report_error(run, Error::output_file);
    return false;
  }
  return !run.diag.error_flag;
}

}  // namespace

std::string macro_file_path(const Run& run, std::string_view macro_file_name) {
  std::string path(macro_file_name);
  if (ext_of(path).empty()) path += ".MAC";
  if (dir_of(path).empty()) path = run.settings.output_directory + path;
  return path;
}

bool write_new_macro_file(Run& run) { return write_record(run, OutputUse::create); }

bool append_macro_record(Run& run) { return write_record(run, OutputUse::append); }

}  // namespace quorc
