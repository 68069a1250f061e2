// The compiler's entry: start-up, banner, command line, the source file, and
// the exit status. Everything it says goes to `out`, each line ending CR LF.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "diag/diagnostics.hpp"
#include "driver/memory_budget.hpp"
#include "driver/record_observer.hpp"
#include "driver/version.hpp"
#include "io/file_hook.hpp"
#include "parse/statement_observer.hpp"

namespace quorc {

struct Run;

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 2;
inline constexpr int kExitFatal = 234;  // fatal error 1002, modulo 256

struct RunOptions {
  MemoryPool memory;       // the host's (unbounded) unless a test sets a pool
  io::FileHook file_hook;  // lets every file operation through unless a test says otherwise
  std::ostream* err = nullptr;  // standard error unless a test sets a stream
  StatementObserver on_statement{};  // told where each statement begins, when set
  RecordObserver on_record{};      // when set, takes every record and no file is written
  // When set, compiled in place of the source file the command line names,
  // which is still the name shown; no file is read.
  std::optional<std::string> source_text{};
  // How many of several sources are compiled at once; 0 means one for each
  // processor the process may use. The hooks and observers above are then
  // called from as many threads.
  unsigned side_by_side = 0;
  bool console_is_terminal = false;  // `out` is a terminal: an ESC byte is not written to it raw
  // When set, handed the run's diagnostics once it has ended, for tools that
  // read the reports as records (a language server) rather than as text.
  std::function<void(const Diagnostics&)> on_diagnostics{};
};

// The bytes of the compile's own stack: many times what the deepest source
// the limits allow takes, whatever stack the process started with.
inline constexpr std::size_t kCompileStackBytes = std::size_t{2} << 20;

// Where a start-up failure before the budget's steps is reported: the
// run's own record, which holds the macro being compiled.
inline constexpr std::string_view kRunPlace = "CurrentMacro";

// The fatal start-up line, "Runtime error 234 at <place>.", written on its
// own, before the banner; it needs no memory of its own.
void report_fatal_startup(std::ostream& out, std::string_view place);

// Start-up: a fresh run with its working storage allocated, writing to
// `out`. None when the storage could not be had, which is reported; the
// run's exit status is then kExitFatal.
std::unique_ptr<Run> start_run(std::ostream& out, RunOptions options);

// Runs the compiler on the command-line parameters; answers the exit status,
// which is 2 as well when the console could not take every line. Several
// file names are several sources, each compiled as a run of its own with
// the same options would, side by side; the banner comes once, then each
// source's lines in the order of the command line. The compile runs on a
// stack of kCompileStackBytes. Memory that runs out ends the run as start-up
// error 234 before the banner, else as error 29 at the current position with
// every temporary file removed and every target as it was.
int run_compiler(std::span<const std::string> params, std::ostream& out, RunOptions options = {});

}  // namespace quorc
