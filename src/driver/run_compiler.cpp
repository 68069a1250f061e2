#include "driver/run_compiler.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "driver/command_line.hpp"
#include "driver/diagnostic_stream.hpp"
#include "driver/output_files.hpp"
#include "driver/run_state.hpp"
#include "driver/source_loop.hpp"
#include "io/process.hpp"

namespace quorc {

namespace {

// Start-up: the per-macro tables, then the code buffer and the source block
// sized by the memory budget. Empty answer on success, else the failed place.
std::string_view allocate_working_storage(Run& run, MemoryPool pool) {
  std::string_view place;
  try {
    place = "FixupList";
    if (!take_from_pool(pool, kFixupListBytes)) return place;
    run.code.tables.fixups.reserve(kMaxFixups);
    place = "LabelTable";
    if (!take_from_pool(pool, kLabelTableBytes)) return place;
    run.code.tables.labels.reserve(kMaxLabels);
    place = "VariableTable";
    if (!take_from_pool(pool, kVariableTableBytes)) return place;
    run.code.tables.variables.reserve(kMaxVariables);

    place = "CodeBuffer";
    const std::uint16_t code_size = code_buffer_size_for(largest_free_block(pool));
    if (!take_from_pool(pool, code_size)) return place;
    set_code_buffer(run.code, code_size, code_limit_for(code_size));

    place = "source buffer";
    const std::uint16_t source_size = source_buffer_size_for(largest_free_block(pool));
    if (!take_from_pool(pool, source_size)) return place;
    run.source_block.assign(source_size, 0);
  } catch (const std::bad_alloc&) {
    return place;
  }
  return {};
}

// Where a stack that cannot be had is reported.
constexpr std::string_view kStackPlace = "compile stack";

// One of several sources: a run of its own, whose console lines and standard
// error wait in buffers of their own until the sources before it are printed.
struct SideRun {
  std::ostringstream out;
  std::ostringstream err;
  std::unique_ptr<Run> run;    // none when its start-up failed, which its lines say
  std::exception_ptr failure;  // what cut it short other than an error it reported
  int status = kExitFatal;
  bool compiled = false;       // every output it writes is opened, and claimed
  bool done = false;           // its outputs are in place; its lines wait to be printed
};

// Several sources compiled and committed at once by workers, printed one
// after the other by the thread that owns them. A source is committed once
// every source before it is compiled: by then all of them have claimed the
// files they write, and a file claimed first by an earlier source is refused.
struct SideBySide {
  const CommandLine& line;
  const RunOptions& options;
  std::vector<SideRun> runs;  // one per source, in command-line order
  std::size_t ahead = 0;      // sources taken beyond the last printed one, at most
  OutputClaims claims;
  std::mutex mutex;
  std::condition_variable done;           // a source is done: the owner may print it
  std::condition_variable room;           // a source is printed: one more may be taken
  std::condition_variable printed_more;   // a source is printed: a file it wrote may be added to
  std::size_t next = 0;            // the next source a worker takes
  std::size_t compiled_prefix = 0; // the sources compiled from the first on, without a gap
  std::size_t printed = 0;         // the sources whose lines are out
  bool stopping = false;           // workers take no further source and commit nothing
};

// A source holds its open files and its working storage until it is
// committed, and its lines until it is printed: the workers take at most
// this many sources per worker beyond the last one printed.
constexpr std::size_t kSourcesAheadPerWorker = 4;

// Compiles source `k` up to committing its outputs.
void compile_side_source(SideBySide& all, std::size_t k) {
  SideRun& side = all.runs[k];
  RunOptions options = all.options;
  options.err = &side.err;
  try {
    side.run = start_run(side.out, std::move(options));
    if (!side.run) return;
    Run& run = *side.run;
    run.stop_by_throwing = true;
    run.claims = &all.claims;
    run.source_index = k;
    run.before_append = [&all, k] {
      std::unique_lock lock(all.mutex);
      all.printed_more.wait(lock, [&] { return all.stopping || all.printed >= k; });
    };
    apply_shared_options(run, all.line);
    run.settings.source_file_name = all.line.sources[k];
    compile_named_source(run);
  } catch (...) {
    side.failure = std::current_exception();
  }
}

// Commits source `k`'s outputs but those an earlier source claimed; every
// earlier source is compiled. Then its storage is given back, while what it
// said waits to be printed; a source cut short keeps its run, whose
// temporary files the owner removes.
void commit_side_source(SideBySide& all, std::size_t k) {
  SideRun& side = all.runs[k];
  bool stopping = false;
  {
    const std::lock_guard lock(all.mutex);
    stopping = all.stopping;
  }
  if (!stopping && !side.failure && side.run) {
    try {
      stop_if_signalled(*side.run);
      refuse_claimed_outputs(*side.run);
      side.status = finish_source(*side.run);
    } catch (...) {
      side.failure = std::current_exception();
    }
  }
  if (!side.failure && (side.run == nullptr || side.run->outputs.pending.empty())) side.run.reset();
  {
    const std::lock_guard lock(all.mutex);
    side.done = true;
  }
  all.done.notify_one();
}

// A worker: takes the next source while it is not too far ahead.
void compile_sources(SideBySide& all) {
  for (;;) {
    std::size_t k = 0;
    {
      std::unique_lock lock(all.mutex);
      all.room.wait(lock, [&] { return all.stopping || all.next < all.printed + all.ahead; });
      if (all.stopping || all.next >= all.runs.size()) return;
      k = all.next++;
    }
    compile_side_source(all, k);
    // The worker that makes the compiled sources from the first on more
    // commits the ones it adds, its own or others' that waited for it; no
    // worker waits for another.
    std::size_t from = 0;
    std::size_t to = 0;
    {
      const std::lock_guard lock(all.mutex);
      all.runs[k].compiled = true;
      from = all.compiled_prefix;
      while (all.compiled_prefix < all.runs.size() && all.runs[all.compiled_prefix].compiled) ++all.compiled_prefix;
      to = all.compiled_prefix;
    }
    for (std::size_t j = from; j < to; ++j) commit_side_source(all, j);
  }
}

// Prints the sources in command-line order; answers the exit status of them
// all.
int print_sources(SideBySide& all, Diagnostics& console) {
  int status = kExitOk;
  for (std::size_t k = 0; k < all.runs.size(); ++k) {
    SideRun& side = all.runs[k];
    {
      std::unique_lock lock(all.mutex);
      all.done.wait(lock, [&] { return side.done; });
    }
    if (side.failure) std::rethrow_exception(side.failure);
    if (const int signal_number = io::pending_stop_signal(); signal_number != 0) throw StopRequest{signal_number};
    if (side.status != kExitOk) status = std::max(status, side.status);
    const std::string out = side.out.str();
    const std::string err = side.err.str();
    console.out->write(out.data(), static_cast<std::streamsize>(out.size()));
    console.err->write(err.data(), static_cast<std::streamsize>(err.size()));
    console.err->flush();
    side.out = {};
    side.err = {};
    {
      const std::lock_guard lock(all.mutex);
      ++all.printed;
    }
    all.room.notify_one();
    all.printed_more.notify_all();
  }
  return status;
}

// Several sources on one command line, on the processors the run may use.
// When one is cut short (a stop signal, a failed allocation), the workers
// stop and no source leaves a temporary file.
int compile_side_by_side(Run& first, const CommandLine& line, const RunOptions& options) {
  const unsigned processors = options.side_by_side != 0 ? options.side_by_side : io::usable_processors();
  const std::size_t workers = std::min<std::size_t>(processors, line.sources.size());
  SideBySide all{line, options, std::vector<SideRun>(line.sources.size()), workers * kSourcesAheadPerWorker,
                 {}, {}, {}, {}, {}};
  // No source writes a file that is a source of the command line: which of
  // them would read it first is left to the threads.
  for (const std::string& name : line.sources) claim_source(all.claims, options.file_hook, completed_source_name(name));
  std::exception_ptr failure;
  int status = kExitError;
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back([&all] { compile_sources(all); });
    try {
      status = print_sources(all, first.diag);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard lock(all.mutex);
      all.stopping = true;
    }
    all.room.notify_all();
    all.printed_more.notify_all();
  }
  if (!failure) return status;
  for (SideRun& side : all.runs) {
    if (side.run) discard_outputs(*side.run);
  }
  try {
    std::rethrow_exception(failure);
  } catch (const StopRequest& stop) {
    io::end_by_signal(stop.signal_number);
  }
}

// The line for -D with several sources: it looks into one.
constexpr std::string_view kDebugNeedsOneSource =
    "Option -D looks for a run-time error in one source: give a single file name with it";

// The run after start-up: banner, command line and the sources.
int compile_from_command_line(Run& run, std::span<const std::string> params, const RunOptions& options) {
  const CommandLineRequest request = classify_command_line(params);
  // --help and --version answer alone, for scripts that read them.
  if (request.request == Request::help || request.request == Request::version) {
    return answer_request(run, request);
  }
  write_line(run.diag, kBanner);
  if (request.request == Request::unknown_option) return answer_request(run, request);
  if (params.empty()) {
    write_line(run.diag, kUsage);
    return kExitError;
  }
  const CommandLine line = read_command_line(params);
  // A wrong -D is reported as for one source; its name may well have become
  // a second file name.
  const bool wrong_option = std::ranges::any_of(line.events, [](const CommandLineEvent& e) { return e.error.has_value(); });
  if (line.debug.on && line.sources.size() > 1 && !wrong_option) {
    write_line(run.diag, kDebugNeedsOneSource);
    return kExitError;
  }
  if (!apply_command_line(run, line)) return kExitError;
  if (line.sources.size() > 1) return compile_side_by_side(run, line, options);
  return run_source_loop(run);
}

// Memory ran out after start-up: error 29 where the run was. Nothing of the
// run reaches a file, as when it is stopped, since the clearing up must not
// need the memory that is lacking; the report, which does need a little, is
// given up when even that cannot be had.
int end_out_of_memory(Run& run) {
  discard_outputs(run);
  close_source_file(run);
  try {
    report(run.diag, Error::out_of_memory);
    write_diagnostics_stream(run);
  } catch (const std::bad_alloc&) {
  }
  return kExitError;
}

// The compile on its own stack: its status, or the exception that left it.
struct CompileOnStack {
  Run& run;
  std::span<const std::string> params;
  const RunOptions& for_others;
  int status = kExitError;
  std::exception_ptr escaped{};
};

void compile_on_stack(void* context) {
  CompileOnStack& compile = *static_cast<CompileOnStack*>(context);
  try {
    try {
      compile.status = compile_from_command_line(compile.run, compile.params, compile.for_others);
      // What was reported before any source was compiled (errors 103 and 104).
      if (compile.run.diag.kept.errors + compile.run.diag.kept.warnings != 0) write_diagnostics_stream(compile.run);
      if (compile.for_others.on_diagnostics) compile.for_others.on_diagnostics(compile.run.diag);
    } catch (const std::bad_alloc&) {
      compile.status = end_out_of_memory(compile.run);
    } catch (const std::length_error&) {  // a string or table that cannot grow so far
      compile.status = end_out_of_memory(compile.run);
    }
  } catch (...) {
    // A run cut short by an exception leaves no temporary file behind
    // either, and the stream it began is ended whole.
    discard_outputs(compile.run);
    close_source_file(compile.run);
    compile.escaped = std::current_exception();
    end_cut_stream(compile.run);
  }
}

}  // namespace

void report_fatal_startup(std::ostream& out, std::string_view place) {
  constexpr std::string_view kRuntimeError = "Runtime error ";
  constexpr std::string_view kAt = " at ";
  // The status in three digits, formed in place.
  static_assert(kExitFatal >= 100 && kExitFatal <= 999);
  const std::array<char, 3> number = {static_cast<char>('0' + kExitFatal / 100),
                                      static_cast<char>('0' + kExitFatal / 10 % 10),
                                      static_cast<char>('0' + kExitFatal % 10)};
  out.write(kRuntimeError.data(), static_cast<std::streamsize>(kRuntimeError.size()));
  out.write(number.data(), static_cast<std::streamsize>(number.size()));
  out.write(kAt.data(), static_cast<std::streamsize>(kAt.size()));
  out.write(place.data(), static_cast<std::streamsize>(place.size()));
  out.write(".\r\n", 3);
  out.flush();
}

std::unique_ptr<Run> start_run(std::ostream& out, RunOptions options) {
  std::unique_ptr<Run> run;
  try {
    run = std::make_unique<Run>();
  } catch (const std::bad_alloc&) {
    report_fatal_startup(out, kRunPlace);
    return nullptr;
  }
  run->diag.out = &out;
  run->diag.console_is_terminal = options.console_is_terminal;
  run->diag.err = options.err != nullptr ? options.err : &std::cerr;
  run->file_hook = std::move(options.file_hook);
  run->parser.on_statement = std::move(options.on_statement);
  run->on_record = std::move(options.on_record);
  run->source_text = std::move(options.source_text);
  run->holds_reports = static_cast<bool>(options.on_diagnostics);
  if (const std::string_view failed = allocate_working_storage(*run, options.memory); !failed.empty()) {
    report_fatal_startup(out, failed);
    return nullptr;
  }
  return run;
}

int run_compiler(std::span<const std::string> params, std::ostream& out, RunOptions options) {
  // Further sources start runs of their own with the same options.
  const RunOptions for_others = options;
  const std::unique_ptr<Run> run = start_run(out, std::move(options));
  if (!run) return kExitFatal;
  // A stack that cannot be had is working storage that cannot be had.
  CompileOnStack compile{*run, params, for_others};
  if (io::run_on_own_stack(kCompileStackBytes, compile_on_stack, &compile) != io::kOk) {
    report_fatal_startup(out, kStackPlace);
    return kExitFatal;
  }
  if (compile.escaped) std::rethrow_exception(compile.escaped);
  const int status = compile.status;
  // A console that failed (a closed pipe, a full disk) never stopped the
  // compile, but the user was not told its result.
  out.flush();
  return out ? status : kExitError;
}

}  // namespace quorc
