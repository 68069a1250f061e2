// The top level of a source file: $MACRO_FILE, $MACRO and filler, one
// compiled macro per $MACRO, and the end of the run.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/piece_outcome.hpp"


namespace quorc {

struct Run;

struct SourceLoop {
  std::string macro_file_name;            // from $MACRO_FILE as written, else the first macro's name
  bool macro_file_seen = false;           // a $MACRO_FILE directive was read
  std::uint16_t macro_count = 0;          // $MACRO directives met so far
  std::string output_file_name;           // the compiled macro file written last, as spelled
  std::uint32_t top_level_tokens = 0;     // read so far, for spacing the looks for a stop signal
};

// Opens the source file the settings name, with the run's source block as
// its buffer; false when it cannot be opened. Nothing is read yet.
bool open_source_file(Run& run);

// Opens the source, compiles every macro, closes it; answers the exit status.
int run_source_loop(Run& run);

// Reads the macro name and compiles and writes one macro; false on an error.
bool compile_one_macro(Run& run);

// Reads and handles one top-level token; false when a macro failed.
bool compile_top_level_token(Run& run);

// Compiles the macros from where the source is up to its end or an error.
void compile_rest_of_source(Run& run);

// A piece keeps what it met at the current position for the run to do.
void keep_piece_event(Run& run, PieceEventKind kind, std::string_view text);

// A $MACRO_FILE directive's name: the first names the file, a later one is
// warned of.
void take_macro_file_name(Run& run, std::string_view name);

// A record a piece kept, written as a macro compiled by the run would be;
// false on an error.
bool write_kept_record(Run& run, std::string_view macro_name, std::span<const std::uint8_t> record);

}  // namespace quorc
