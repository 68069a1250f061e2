#include "driver/source_loop.hpp"

#include <array>
#include <span>
#include <vector>

#include "diag/errors.hpp"
#include "driver/file_names.hpp"
#include "driver/macro_file.hpp"
#include "driver/output_files.hpp"
#include "driver/run_compiler.hpp"
#include "driver/run_state.hpp"
#include "io/byte_source.hpp"
#include "io/line_reader.hpp"
#include "io/dos_path.hpp"
#include "lang/tokens.hpp"
#include "parse/statements.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// Top-level tokens from one look for a stop signal to the next: each look is
// a system call, and a source may hold millions of semicolons.
constexpr std::uint32_t kTokensPerSignalPoll = 256;


// macro-file-directive = "$MACRO_FILE" any-token
// $MACRO_FILE: the next token, whatever it is, names the compiled macro file.
// The name is kept as written, so that an existing file of exactly that name
// is the one replaced. The first directive names the file, a later one is
// warned of.
void read_macro_file_directive(Run& run) {
  run.scan.keep_spelling = true;
  next_token(run.scan);
  run.scan.keep_spelling = false;
  SourceLoop& source = run.source;
  if (source.macro_file_seen) {
    report(run.diag, Error::macro_file_defined);
  } else {
    source.macro_file_name = run.scan.spelling;
  }
  source.macro_file_seen = true;
}

// Semicolons, form feeds and the end of the file are filler at the top level.
bool is_top_level_filler(const Run& run) {
  const std::string_view token = run.scan.token;
  return token.empty() || token == ";" || token == std::string(1, kFormFeed);
}

// The record goes to a new file for the first macro, appended for later
// ones; a file without a $MACRO_FILE name is named after the first macro.
void write_macro(Run& run) {
  const bool first = run.source.macro_count == 1;
  if (first && run.source.macro_file_name.empty()) run.source.macro_file_name = run.code.header.name;
  if (run.settings.debug.on) return;
  const std::array<std::uint8_t, mac::kHeadBytes> head = mac::encode_head(run.code.header);
  const std::array<std::span<const std::uint8_t>, 2> parts = {std::span<const std::uint8_t>(head),
                                                             statements_code(run.code)};
  if (run.on_record) {
    std::vector<std::uint8_t> record;
    for (const std::span<const std::uint8_t> part : parts) record.insert(record.end(), part.begin(), part.end());
    run.on_record(record);
    return;
  }
  write_record_parts(run, parts, first ? OutputUse::create : OutputUse::append);
}

// macro = "$MACRO" name macro-body
// Reads the macro name and compiles and writes one macro.
void compile_one_macro(Run& run) {
  run.scan.eof_is_error = true;
  next_token(run.scan);
  if (run.scan.token.size() > mac::kNameMax) fail(run.diag, Error::macro_name_too_long);
  compile_macro(run.parser, upcased(run.scan.token));
  write_macro(run);
}

// top-level-item = macro-file-directive | macro | ";" | form-feed | end
// Reads and handles one top-level token. The run looks for a stop signal
// every so many tokens. A macro's name that the end of the source ended
// left the scanner stopped: the next token meets that end again.
void compile_top_level_token(Run& run) {
  if (run.source.top_level_tokens++ % kTokensPerSignalPoll == 0) stop_if_signalled(run);
  resume(run.scan);
  run.scan.eof_is_error = false;
  next_token(run.scan);
  if (token_is(run.scan, kMacroFileDirective)) {
    read_macro_file_directive(run);
  } else if (token_is(run.scan, kMacroDirective)) {
    ++run.source.macro_count;
    compile_one_macro(run);
  } else if (!is_top_level_filler(run)) {
    fail(run.diag, Error::command_expected);
  }
}

// source = { top-level-item } end
// Compiles the macros up to the end of the source or its first error, which
// ends the compile; the records of the macros before it stay.
void compile_source(Run& run) {
  try {
    while (run.scan.source_status == io::kOk) compile_top_level_token(run);
  } catch (const CompileError&) {
    return;
  }
}

}  // namespace

std::string completed_source_name(std::string_view name) {
  if (ext_of(name).empty()) return dir_and_name(name) + ".SRC";
  return std::string(name);
}

bool open_source_file(Run& run) {
  if (!io::fits_line_reader(run.source_block)) return false;
  if (run.source_text) {
    start_scanning(run.scan, io::memory_bytes(*run.source_text), run.source_block);
    return true;
  }
  const io::FileHook& hook = run.file_hook;
  if (io::open_named_file(hook, run.settings.source_file_name, run.source_file, run.source_info) != io::kOk) return false;
  start_scanning(run.scan, io::file_bytes(hook, run.source_file), run.source_block);
  return true;
}

void close_source_file(Run& run) {
  if (run.source_file.fd >= 0) io::file_close(run.file_hook, run.source_file);
}

void compile_named_source(Run& run) {
  RunSettings& settings = run.settings;
  SourceLoop& source = run.source;
  settings.source_file_name = completed_source_name(settings.source_file_name);
  // Editors open the file by the name it has on disk, not as it is shown.
  if (run.diag.gnu_format) {
    run.diag.host_path = io::host_path(run.file_hook, settings.source_file_name, io::PathUse::open_existing);
  }
  source.opened = open_source_file(run);
  source.macro_count = 0;
  if (source.opened) {
    compile_source(run);
  } else {
    report(run.diag, Error::file_not_found);
  }
}

int finish_source(Run& run) {
  commit_outputs(run);
  if (run.source.opened) close_source_file(run);
  if (run.diag.error_reported) return kExitError;
  if (!run.settings.debug.on) write_line(run.diag, "Output-file = " + upcased(run.source.output_file_name));
  return kExitOk;
}

int run_source_loop(Run& run) {
  compile_named_source(run);
  return finish_source(run);
}

}  // namespace quorc
