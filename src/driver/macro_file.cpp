#include "driver/macro_file.hpp"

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

}  // namespace

void write_record_parts(Run& run, std::span<const std::span<const std::uint8_t>> parts, OutputUse use) {
  PendingOutput* output = open_output(run, output_path(run), use);
  if (output == nullptr) fail(run.diag, Error::output_file);
  // A write that failed on the way has reported error 102 already.
  if (!add_record(run, *output, parts)) throw CompileError{Error::output_file};
}

std::string macro_file_path(const Run& run, std::string_view macro_file_name) {
  std::string path(macro_file_name);
  if (ext_of(path).empty()) path += ".MAC";
  if (dir_of(path).empty()) path = run.settings.output_directory + path;
  return path;
}

}  // namespace quorc
