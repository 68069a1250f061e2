#include "driver/run_compiler.hpp"

#include <array>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "driver/command_line.hpp"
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

// Where a stack that cannot be had is reported.
constexpr std::string_view kStackPlace = "compile stack";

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

// Memory ran out after start-up: error 29 where the run was. Nothing of the
// run reaches a file, as when it is stopped, since the clearing up must not
// need the memory that is lacking; the report, which does need a little, is
// given up when even that cannot be had.
int end_out_of_memory(Run& run) {
  discard_outputs(run);
  close_source_file(run);
  try {
    report(run.diag, Error::out_of_memory);
  } catch (const std::bad_alloc&) {
  }
  return kExitError;
}

// The compile on its own stack: its status, or the exception that left it.
struct CompileOnStack {
  Run& run;
  std::span<const std::string> params;
  int status = kExitError;
  std::exception_ptr escaped{};
};

void compile_on_stack(void* context) {
  CompileOnStack& compile = *static_cast<CompileOnStack*>(context);
  try {
    try {
      compile.status = compile_from_command_line(compile.run, compile.params);
    } catch (const std::bad_alloc&) {
      compile.status = end_out_of_memory(compile.run);
    } catch (const std::length_error&) {  // a string or table that cannot grow so far
      compile.status = end_out_of_memory(compile.run);
    }
  } catch (...) {
    // A run cut short by an exception leaves no temporary file behind either.
    discard_outputs(compile.run);
    close_source_file(compile.run);
    compile.escaped = std::current_exception();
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
  if (const std::string_view failed = allocate_working_storage(*run, options.memory); !failed.empty()) {
    report_fatal_startup(out, failed);
    return nullptr;
  }
  return run;
}

int run_compiler(std::span<const std::string> params, std::ostream& out, RunOptions options) {
  const std::unique_ptr<Run> run = start_run(out, std::move(options));
  if (!run) return kExitFatal;
  // A stack that cannot be had is working storage that cannot be had.
  CompileOnStack compile{*run, params};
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
