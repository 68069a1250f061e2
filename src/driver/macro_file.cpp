#include "driver/macro_file.hpp"

#include <span>

#include "driver/errors.hpp"
#include "driver/file_names.hpp"
#include "driver/run_state.hpp"
#include "io/file_io.hpp"
#include "scan/text.hpp"

namespace quorc {

namespace {

// Writes all of `bytes`; a short write counts as a failure.
bool write_all(io::FileHandle handle, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  return io::file_write(handle, bytes, written) == io::kOk && written == bytes.size();
}

bool write_header(Run& run, io::FileHandle handle) {
  const auto header = header_bytes(run.macro.header);
  return write_all(handle, header);
}

bool write_code_block(Run& run, io::FileHandle handle) {
  const std::span<const std::uint8_t> code(run.macro.code);
  return write_all(handle, code.first(run.macro.header.code_length));
}

// Forms the path of the file and remembers it for the run's final line.
std::string output_path(Run& run) {
  run.source.output_file_name = macro_file_path(run, run.source.macro_file_name);
  return run.source.output_file_name;
}

void close_output(Run& run, io::FileHandle& handle) {
  if (io::file_close(handle) != io::kOk) report_error(run, err::kOutputFile);
}

}  // namespace

std::string macro_file_path(const Run& run, std::string_view macro_file_name) {
  std::string path(macro_file_name);
  if (ext_of(path).empty()) path += ".MAC";
  if (dir_of(path).empty()) path = run.settings.output_directory + path;
  return path;
}

bool write_new_macro_file(Run& run) {
  io::FileHandle handle;
  if (io::file_create(output_path(run), handle) != io::kOk) {
    report_error(run, err::kOutputFile);
    return false;
  }
  if (!write_header(run, handle)) report_error(run, err::kOutputFile);
  const bool written = write_code_block(run, handle);
  if (!written) report_error(run, err::kOutputFile);
  close_output(run, handle);
  return written && !run.diag.error_flag;
}

bool append_macro_record(Run& run) {
  io::FileHandle handle;
  if (io::file_open(output_path(run), io::kAccessWriteOnly, handle) != io::kOk) {
    report_error(run, err::kOutputFile);
    return false;
  }
  bool ok = io::file_seek_end(handle) == io::kOk;
  if (ok) ok = write_header(run, handle);
  if (ok) ok = write_code_block(run, handle);
  if (!ok) report_error(run, err::kOutputFile);
  close_output(run, handle);
  return ok && !run.diag.error_flag;
}

}  // namespace quorc
