#include "driver/macro_file.hpp"

#include <cerrno>
#include <span>

#include "diag/errors.hpp"
#include "driver/file_names.hpp"
#include "driver/output_files.hpp"
#include "driver/run_state.hpp"
#include "io/dos_path.hpp"
#include "io/file_io.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// Why the file cannot be written, as far as a second look tells: for the
// diagnostics stream.
std::string output_failure(Run& run, const std::string& dos_path, OutputUse use) {
  const io::FileHook& hook = run.file_hook;
  const std::string host = io::host_path(hook, dos_path, io::PathUse::create);
  io::FileInfo info;
  const io::Status found = io::path_info(hook, host, info);
  std::string why;
  if (found == ENOENT && use == OutputUse::append) {
    why = "the library to add to does not exist";
  } else if (found != io::kOk) {
    why = io::reason(found);
  } else if (io::same_file(info, run.source_info)) {
    why = "it is the source file";
  } else if (!info.regular) {
    why = "it is no regular file";
  } else if (const io::Status writable = io::path_writable(hook, host); writable != io::kOk) {
    why = io::reason(writable);
  } else if (use == OutputUse::append) {
    why = "it is no compiled macro file";
  } else {
    why = "no temporary file can be made beside it";
  }
  return "cannot write the compiled macro file " + host + ": " + why;
}

// Forms the path of the file and remembers it for the run's final line.
std::string output_path(Run& run) {
  run.source.output_file_name = macro_file_path(run, run.source.macro_file_name);
  return run.source.output_file_name;
}

}  // namespace

void write_record_parts(Run& run, std::span<const std::span<const std::uint8_t>> parts, OutputUse use) {
  const std::string path = output_path(run);
  PendingOutput* output = open_output(run, path, use);
  if (output == nullptr) {
    Explanation why;
    if (explaining(run.diag)) why.message = output_failure(run, path, use);
    fail(run.diag, Error::output_file, {}, std::move(why));
  }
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
