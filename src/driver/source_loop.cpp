#include "driver/source_loop.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <vector>

#include "diag/errors.hpp"
#include "driver/diagnostic_stream.hpp"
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
  run.scan.ways.keep_spelling = true;
  next_token(run.scan);
  run.scan.ways.keep_spelling = false;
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
  if (run.settings.debug.on || run.source.checking_only) return;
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
// A second macro of the name, or of the key, of one before it.
void check_duplicates(Run& run, Span name_place) {
  Diagnostics& diag = run.diag;
  SourceLoop& source = run.source;
  const mac::RecordHead& head = run.code.header;
  const MacroKey name = macro_name_key(head.name);
  // A long source may have a second macro of a key every few lines: each
  // message is made in one piece, and its note moved in.
  const auto warn_of_first = [&](Warning warning, std::string message, const FirstMacro& first, std::string_view where) {
    std::vector<Note> notes;
    notes.push_back({first.place, std::string(where)});
    warn(diag, warning, name_place, std::move(message), std::move(notes));
  };
  if (warning_on(diag, Warning::duplicate_macro)) {
    if (const FirstMacro* first = first_macro(source.macro_names, {name, name, name_place})) {
      std::string message = "a second macro ";
      message.reserve(64);
      message.append(head.name).append(": the editor finds only one");
      warn_of_first(Warning::duplicate_macro, std::move(message), *first, "the first is here");
    }
  }
  if (warning_on(diag, Warning::duplicate_key) && head.key != KeyCode{}) {
    const MacroKey code{static_cast<std::uint32_t>(head.key.character << 8u | head.key.scan), 0, 0};
    if (const FirstMacro* first = first_macro(source.macro_keys, {code, name, name_place})) {
      std::string message = "the macro ";
      message.reserve(96);
      message.append(head.name).append(" has the key of the macro ").append(unpacked_name(first->name));
      message.append(": only one of them holds");
      warn_of_first(Warning::duplicate_key, std::move(message), *first, "that macro is here");
    }
  }
}

// Reads the macro name and compiles and writes one macro.
void compile_one_macro(Run& run) {
  const Span start = token_span(run.diag);
  run.source.macro_start = start;
  run.scan.eof_is_error = true;
  next_token(run.scan);
  if (run.scan.token.size() > mac::kNameMax) fail(run.diag, Error::macro_name_too_long);
  const Span name_place = token_span(run.diag);
  const std::string name = upcased(run.scan.token);
  if (warning_on(run.diag, Warning::duplicate_macro)) {
    prefetch_first_macro(run.source.macro_names, macro_name_key(cut(name, mac::kNameMax)));
  }
  compile_macro(run.parser, name, start);
  check_duplicates(run, name_place);
  write_macro(run);
}

// top-level-item = macro-file-directive | macro | ";" | form-feed | end
// Reads and handles one top-level token. The run looks for a stop signal
// every so many tokens. A macro's name that the end of the source ended
// left the scanner stopped: the next token meets that end again.
void compile_top_level_token(Run& run) {
  if (run.source.top_level_tokens++ % kTokensPerSignalPoll == 0) stop_if_signalled(run);
  run.source.macro_start.reset();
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

// Where the check goes on after an error: the first line after the error's
// that begins a macro, or the error's own line when the error is the $MACRO
// that begins it (the macro before it lacked its END_MACRO). A $MACRO later
// on a line that begins a macro is not that one: going back to the line
// would meet the same error again, for ever.
std::uint32_t restart_after(const Run& run) {
  const Scanner& scan = run.scan;
  const Position at = run.diag.position;
  const std::string_view line = current_line(scan);
  const std::size_t first = line.find_first_not_of(kBlankChars);
  const bool at_macro_line = scan.line_number == at.line && scan.segment_base == 0 && begins_macro(line) &&
                             at.column == first + 1 && token_is(scan, kMacroDirective) &&
                             token_kind(scan) == TokenKind::word;
  return at_macro_line ? at.line - 1 : at.line;
}

// source = { top-level-item } end
// Compiles the macros up to the end of the source or its first error, which
// ends the compile; the records of the macros before it stay. With the
// diagnostics stream on, the macros after an error are still checked, each
// as if the source began at its $MACRO line, and none is written.
void compile_source(Run& run) {
  // Each restart is at a later line than the one before, so the check ends
  // even where a macro line fails at its own $MACRO.
  std::uint32_t restarted_at = 0;
  for (;;) {
    try {
      while (run.scan.source_status == io::kOk) compile_top_level_token(run);
      return;
    } catch (const CompileError& error) {
      if (!explaining(run.diag) || run.settings.debug.on) return;
      // The end of the source inside a macro: where the macro began.
      if (error.number == Error::premature_end && run.source.macro_start) {
        run.diag.entries.back().message = "the source ends inside the macro " + run.code.header.name;
        add_note(run.diag, {*run.source.macro_start, "the macro " + run.code.header.name + " begins here and has no " +
                                                         std::string(keyword::end_macro)});
      }
    }
    run.source.checking_only = true;
    try {
      if (!skip_to_macro_line(run.scan, std::max(restart_after(run), restarted_at))) return;
      restarted_at = run.scan.line_number;
    } catch (const CompileError&) {
      return;
    }
  }
}

}  // namespace

MacroKey macro_name_key(std::string_view name) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < name.size() && i < sizeof bits; ++i) {
    bits |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  }
  return {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32), static_cast<std::uint8_t>(name.size())};
}

std::string unpacked_name(const MacroKey& name) {
  const std::uint64_t bits = std::uint64_t{name.high} << 32 | name.low;
  std::string text(name.size, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(bits >> (8 * i));
  return text;
}

namespace {

// The hash of a key: every bit of it is mixed into every bit of the hash,
// as names mostly differ in their last bytes.
std::uint64_t key_hash(const MacroKey& key) {
  std::uint64_t mixed = (std::uint64_t{key.high} << 32 | key.low) ^ (std::uint64_t{key.size} << 56);
  mixed = (mixed ^ (mixed >> 33)) * 0xFF51AFD7ED558CCDull;
  mixed = (mixed ^ (mixed >> 33)) * 0xC4CEB9FE1A85EC53ull;
  return mixed ^ (mixed >> 33);
}

// The slot of the key among the table's, or the free one where it is to go.
FirstMacroSlot& slot_of(std::vector<FirstMacroSlot>& slots, const std::vector<FirstMacro>& macros, const MacroKey& key) {
  const std::size_t mask = slots.size() - 1;
  const std::uint64_t hash = key_hash(key);
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  for (auto at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
    FirstMacroSlot& slot = slots[at];
    if (slot.macro == 0 || (slot.check == check && macros[slot.macro - 1].key == key)) return slot;
  }
}

}  // namespace

void prefetch_first_macro(const FirstMacros& table, const MacroKey& key) {
  if (table.slots.empty()) return;
#if defined(__GNUC__)
  __builtin_prefetch(&table.slots[static_cast<std::size_t>(key_hash(key)) & (table.slots.size() - 1)]);
#endif
}

const FirstMacro* first_macro(FirstMacros& table, const FirstMacro& macro) {
  // At most half the slots are used, so that a search ends soon.
  if (2 * (table.macros.size() + 1) > table.slots.size()) {
    table.slots.assign(std::max<std::size_t>(1024, 2 * table.slots.size()), {});
    for (std::size_t i = 0; i < table.macros.size(); ++i) {
      const MacroKey& key = table.macros[i].key;
      slot_of(table.slots, table.macros, key) = {static_cast<std::uint32_t>(key_hash(key) >> 32), static_cast<std::uint32_t>(i + 1)};
    }
  }
  FirstMacroSlot& slot = slot_of(table.slots, table.macros, macro.key);
  if (slot.macro != 0) return &table.macros[slot.macro - 1];
  table.macros.push_back(macro);
  slot = {static_cast<std::uint32_t>(key_hash(macro.key) >> 32), static_cast<std::uint32_t>(table.macros.size())};
  return nullptr;
}

std::string completed_source_name(std::string_view name) {
  if (ext_of(name).empty()) return dir_and_name(name) + ".SRC";
  return std::string(name);
}

io::Status open_source_file(Run& run) {
  if (!io::fits_line_reader(run.source_block)) return EINVAL;
  if (run.source_text) {
    start_scanning(run.scan, io::memory_bytes(*run.source_text), run.source_block);
    return io::kOk;
  }
  const io::FileHook& hook = run.file_hook;
  const io::Status opened = io::open_named_file(hook, run.settings.source_file_name, run.source_file, run.source_info);
  if (opened != io::kOk) return opened;
  start_scanning(run.scan, io::file_bytes(hook, run.source_file), run.source_block);
  return io::kOk;
}

void close_source_file(Run& run) {
  if (run.source_file.fd >= 0) io::file_close(run.file_hook, run.source_file);
}

void compile_named_source(Run& run) {
  RunSettings& settings = run.settings;
  SourceLoop& source = run.source;
  settings.source_file_name = completed_source_name(settings.source_file_name);
  // Editors open the file by the name it has on disk, not as it is shown.
  if (explaining(run.diag)) {
    run.diag.host_path = io::host_path(run.file_hook, settings.source_file_name, io::PathUse::open_existing);
    start_diagnostics_stream(run);
  }
  const io::Status status = open_source_file(run);
  source.opened = status == io::kOk;
  source.macro_count = 0;
  if (source.opened) {
    compile_source(run);
  } else {
    Explanation why;
    // Opening refuses what is no regular file with EINVAL, which says nothing to a user.
    if (explaining(run.diag)) {
      why.message = "cannot open the source " + run.diag.host_path + ": " +
                    (status == EINVAL ? std::string("it is no regular file") : io::reason(status));
    }
    report(run.diag, Error::file_not_found, {}, std::move(why));
  }
}

int finish_source(Run& run) {
  // With -Werror a warning fails the run like an error, before anything of
  // it reaches a compiled file: the previous files stay as they were.
  const bool failed_by_warning = run.diag.warnings.as_errors && warned(run.diag);
  if (failed_by_warning) {
    discard_outputs(run);
  } else {
    commit_outputs(run);
  }
  if (run.source.opened) close_source_file(run);
  write_diagnostics_stream(run);
  if (run.diag.error_reported || failed_by_warning) return kExitError;
  if (!run.settings.debug.on) write_line(run.diag, "Output-file = " + upcased(run.source.output_file_name));
  return kExitOk;
}

int run_source_loop(Run& run) {
  compile_named_source(run);
  return finish_source(run);
}

}  // namespace quorc
