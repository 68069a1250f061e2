#include "driver/source_loop.hpp"

#include <array>
#include <span>
#include <vector>

#include "diag/errors.hpp"
#include "driver/file_names.hpp"
#include "driver/macro_file.hpp"
#include "driver/output_files.hpp"
#include "driver/parallel_compile.hpp"
#include "driver/run_compiler.hpp"
#include "driver/run_state.hpp"
#include "io/buffered_file.hpp"
#include "io/dos_path.hpp"
#include "lang/tokens.hpp"
#include "parse/statements.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// Top-level tokens from one look for a stop signal to the next: each look is
// a system call, and a source may hold millions of semicolons.
constexpr std::uint32_t kTokensPerSignalPoll = 256;

// A name without an extension gets ".SRC"; one with an extension is kept.
void complete_source_name(RunSettings& settings) {
  if (ext_of(settings.source_file_name).empty()) {
    settings.source_file_name = dir_and_name(settings.source_file_name) + ".SRC";
  }
}

// $MACRO_FILE: the next token, whatever it is, names the compiled macro file.
// The name is kept as written, so that an existing file of exactly that name
// is the one replaced. A piece keeps the directive for the run.
void read_macro_file_directive(Run& run) {
  run.scan.keep_spelling = true;
  next_token(run.scan);
  run.scan.keep_spelling = false;
  if (run.piece != nullptr) return keep_piece_event(run, PieceEventKind::macro_file, run.scan.spelling);
  take_macro_file_name(run, run.scan.spelling);
}

// Semicolons, form feeds and the end of the file are filler at the top level.
bool is_top_level_filler(const Run& run) {
  const std::string_view token = run.scan.token;
  return token.empty() || token == ";" || token == std::string(1, kFormFeed);
}

}  // namespace

// Reads and handles one top-level token; false when a macro failed. A piece
// may end in the blanks before the token; the run looks for a stop signal,
// a piece does not.
bool compile_top_level_token(Run& run) {
  if (run.piece == nullptr && run.source.top_level_tokens++ % kTokensPerSignalPoll == 0) stop_if_signalled(run);
  run.diag.abort_flag = false;
  run.scan.eof_is_error = false;
  run.scan.piece_end_allowed = run.piece != nullptr;
  run.scan.stop_at_piece_end = run.scan.piece_end_allowed;
  // A word at the end of a line has read the next line already.
  if (run.piece != nullptr && read_to_piece_start(run.scan)) {
    end_before_piece(run.scan);
    return true;
  }
  next_token(run.scan);
  run.scan.piece_end_allowed = false;
  run.scan.stop_at_piece_end = false;
  if (token_is(run.scan, kMacroFileDirective)) {
    read_macro_file_directive(run);
  } else if (token_is(run.scan, kMacroDirective)) {
    ++run.source.macro_count;
    return compile_one_macro(run);
  } else if (!is_top_level_filler(run)) {
    report(run.diag, Error::command_expected);
  }
  return true;
}

namespace {

// A piece keeps the macro's record, which the run writes later.
void keep_piece_record(Run& run, std::span<const std::span<const std::uint8_t>> pieces) {
  std::vector<std::uint8_t>& bytes = run.piece->record_bytes;
  for (const std::span<const std::uint8_t> piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  keep_piece_event(run, PieceEventKind::record, run.code.header.name);
}

// The record goes to a new file for the first macro, appended for later
// ones; a file without a $MACRO_FILE name is named after the first macro.
// The record's bytes are the pieces, one after the other.
bool write_record(Run& run, std::string_view macro_name, std::span<const std::span<const std::uint8_t>> pieces) {
  const bool first = run.source.macro_count == 1;
  if (first && run.source.macro_file_name.empty()) run.source.macro_file_name = macro_name;
  if (run.settings.debug.on) return true;
  if (run.on_record) {
    std::vector<std::uint8_t> record;
    for (const std::span<const std::uint8_t> piece : pieces) record.insert(record.end(), piece.begin(), piece.end());
    run.on_record(record);
    return true;
  }
  return write_record_pieces(run, pieces, first ? OutputUse::create : OutputUse::append);
}

// The compiled macro's record is written; a piece keeps it.
bool write_macro(Run& run) {
  const std::array<std::uint8_t, mac::kHeadBytes> head = mac::encode_head(run.code.header);
  const std::array<std::span<const std::uint8_t>, 2> pieces = {std::span<const std::uint8_t>(head),
                                                              statements_code(run.code)};
  if (run.piece == nullptr) return write_record(run, run.code.header.name, pieces);
  keep_piece_record(run, pieces);
  return true;
}

}  // namespace

void keep_piece_event(Run& run, PieceEventKind kind, std::string_view text) {
  PieceOutcome& piece = *run.piece;
  piece.events.push_back({kind, piece.reports.size(), run.diag.position, std::string(text), 0});
  piece.events.back().bytes_end = piece.record_bytes.size();
}

void take_macro_file_name(Run& run, std::string_view name) {
  SourceLoop& source = run.source;
  if (source.macro_file_seen) {
    report(run.diag, Error::macro_file_defined);
  } else {
    source.macro_file_name = name;
  }
  source.macro_file_seen = true;
}

bool write_kept_record(Run& run, std::string_view macro_name, std::span<const std::uint8_t> record) {
  ++run.source.macro_count;
  const std::array<std::span<const std::uint8_t>, 1> pieces = {record};
  return write_record(run, macro_name, pieces);
}

void compile_rest_of_source(Run& run) {
  bool macro_ok = true;
  while (!run.diag.error_flag && run.scan.source_status == io::kOk && macro_ok) {
    macro_ok = compile_top_level_token(run);
  }
}

bool open_source_file(Run& run) {
  return open_source(run.scan, run.settings.source_file_name, run.source_block) == io::kOk;
}

bool compile_one_macro(Run& run) {
  run.scan.eof_is_error = true;
  next_token(run.scan);
  if (run.diag.error_flag) return false;
  if (run.scan.token.size() > mac::kNameMax) {
    report(run.diag, Error::macro_name_too_long);
    return false;
  }
  if (!compile_macro(run.parser, upcased(run.scan.token))) return false;
  return write_macro(run);
}

int run_source_loop(Run& run) {
  RunSettings& settings = run.settings;
  SourceLoop& source = run.source;
  complete_source_name(settings);
  // Editors open the file by the name it has on disk, not as it is shown.
  if (run.diag.gnu_format) {
    run.diag.host_path = io::host_path(run.file_hook, settings.source_file_name, io::PathUse::open_existing);
  }
  const bool opened = open_source_file(run);
  if (!opened) report(run.diag, Error::file_not_found);
  source.macro_count = 0;
  if (opened) compile_source(run);
  commit_outputs(run);
  if (opened) close_source(run.scan);
  if (run.diag.error_flag) return kExitError;
  if (!settings.debug.on) write_line(run.diag, "Output-file = " + upcased(source.output_file_name));
  return kExitOk;
}

}  // namespace quorc
