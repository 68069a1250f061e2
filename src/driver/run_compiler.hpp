// The compiler's entry: start-up, banner, command line, the source file, and
// the exit status. Everything it says goes to `out`, each line ending CR LF.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>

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
  // When set, handed the run's diagnostics once it has ended, for tools that
  // read the reports as records (a language server) rather than as text.
  std::function<void(const Diagnostics&)> on_diagnostics{};
};

// Start-up: a fresh run with its working storage allocated, writing to
// `out`. None when the storage could not be had, which is reported; the
// run's exit status is then kExitFatal.
std::unique_ptr<Run> start_run(std::ostream& out, RunOptions options);

// Runs the compiler on the command-line parameters; answers the exit status,
// which is 2 as well when the console could not take every line.
int run_compiler(std::span<const std::string> params, std::ostream& out, RunOptions options = {});

}  // namespace quorc
