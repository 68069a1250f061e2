// The top level of a source file: $MACRO_FILE, $MACRO and filler, one
// compiled macro per $MACRO, and the end of the run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diag/diagnostics.hpp"
#include "io/status.hpp"


namespace quorc {

struct Run;

// What a macro is found again by: its name (up to 8 bytes, packed with its
// size) or its key.
struct MacroKey {
  std::uint32_t low = 0;   // the first four bytes
  std::uint32_t high = 0;  // the next four
  std::uint8_t size = 0;
  friend bool operator==(const MacroKey&, const MacroKey&) = default;
};

// The first macro of each name, or of each key: a long source has hundreds
// of thousands of macros, so they are found through a table that is open
// addressed, of slots small enough to stay in the caches, which give the
// macro's place in `macros` and a part of its key's hash.
struct FirstMacro {
  MacroKey key;
  MacroKey name;  // the macro's own name
  Span place;     // where its name is
};
struct FirstMacroSlot {
  std::uint32_t check = 0;  // the high half of the key's hash
  std::uint32_t macro = 0;  // 1 + its index in `macros`; 0: the slot is free
};
struct FirstMacros {
  std::vector<FirstMacroSlot> slots;
  std::vector<FirstMacro> macros;
};

// The packed name, which can be unpacked.
MacroKey macro_name_key(std::string_view name);
std::string unpacked_name(const MacroKey& name);

// The first macro of the key `macro` has; when there was none, `macro` is
// kept as that one, and the answer is null.
const FirstMacro* first_macro(FirstMacros& table, const FirstMacro& macro);

// Starts to bring where the key's first macro is looked for into the
// caches: the table of a long source is larger than they are, and the
// lookup that follows a macro's compile then finds its slot there.
void prefetch_first_macro(const FirstMacros& table, const MacroKey& key);

struct SourceLoop {
  std::string macro_file_name;            // from $MACRO_FILE as written, else the first macro's name
  bool macro_file_seen = false;           // a $MACRO_FILE directive was read
  std::uint16_t macro_count = 0;          // $MACRO directives met so far
  std::string output_file_name;           // the compiled macro file written last, as spelled
  std::uint32_t top_level_tokens = 0;     // read so far, for spacing the looks for a stop signal
  bool checking_only = false;             // after the first error the macros are checked, not written
  std::optional<Span> macro_start;        // the $MACRO of the macro in hand, for the diagnostics
  // For the warnings only, when they are on: the macros so far, by name and by key.
  FirstMacros macro_names;
  FirstMacros macro_keys;
  bool opened = false;                    // the source was opened, and is to be closed
};

// The source file a command-line name means: a name without an extension
// gets ".SRC"; one with an extension is kept.
std::string completed_source_name(std::string_view name);

// Opens the source the settings name (or takes the run's source text) and
// starts scanning it with the run's source block as its buffer; false when
// it cannot be opened, with the system's reason. Nothing is read yet.
io::Status open_source_file(Run& run);
// Closes the source file, when one was opened.
void close_source_file(Run& run);

// Opens the source the settings name and compiles every macro up to the end
// or the first error; error 101 when it cannot be opened. The compiled files
// stay pending.
void compile_named_source(Run& run);
// The end of a source: its compiled files replace their targets (none with
// -Werror and a warning), the source is closed, the diagnostics stream and
// the final line written; answers the exit status.
int finish_source(Run& run);

// Opens the source, compiles every macro, closes it; answers the exit status.
int run_source_loop(Run& run);

}  // namespace quorc
