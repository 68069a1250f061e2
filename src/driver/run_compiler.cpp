#include "driver/run_compiler.hpp"

#include <iostream>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "driver/command_line.hpp"
#include "driver/diagnostic_stream.hpp"
#include "driver/output_files.hpp"
#include "driver/run_state.hpp"
#include "driver/source_loop.hpp"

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
    run.code.buffer.assign(code_size, 0);
    run.code.limit = code_limit_for(code_size);

    place = "source buffer";
    const std::uint16_t source_size = source_buffer_size_for(largest_free_block(pool));
    if (!take_from_pool(pool, source_size)) return place;
    run.source_block.assign(source_size, 0);
  } catch (const std::bad_alloc&) {
    return place;
  }
  return {};
}

// The fatal start-up line, written before the banner.
void report_fatal_startup(Diagnostics& diag, std::string_view place) {
  write_line(diag, "Runtime error " + std::to_string(kExitFatal) + " at " + std::string(place) + ".");
}

// The run after start-up: banner, command line and the source file.
int compile_from_command_line(Run& run, std::span<const std::string> params) {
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
  if (!read_command_line(run, params)) return kExitError;
  return run_source_loop(run);
}

}  // namespace

std::unique_ptr<Run> start_run(std::ostream& out, RunOptions options) {
  auto run = std::make_unique<Run>();
  run->diag.out = &out;
  run->diag.err = options.err != nullptr ? options.err : &std::cerr;
  run->file_hook = std::move(options.file_hook);
  run->parser.on_statement = std::move(options.on_statement);
  run->on_record = std::move(options.on_record);
  run->source_text = std::move(options.source_text);
  if (const std::string_view failed = allocate_working_storage(*run, options.memory); !failed.empty()) {
    report_fatal_startup(run->diag, failed);
    return nullptr;
  }
  return run;
}

int run_compiler(std::span<const std::string> params, std::ostream& out, RunOptions options) {
  const auto on_diagnostics = std::move(options.on_diagnostics);
  const std::unique_ptr<Run> run = start_run(out, std::move(options));
  if (!run) return kExitFatal;
  int status = kExitError;
  try {
    status = compile_from_command_line(*run, params);
    write_diagnostics_stream(*run);
    if (on_diagnostics) on_diagnostics(run->diag);
  } catch (...) {
    // A run cut short by an exception leaves no temporary file behind either.
    discard_outputs(*run);
    throw;
  }
  // A console that failed (a closed pipe, a full disk) never stopped the
  // compile, but the user was not told its result.
  out.flush();
  return out ? status : kExitError;
}

}  // namespace quorc
