// The quorc command: forwards the command line to the compiler and its exit
// status to the caller. A stop signal that came after the compiler last
// looked for one still ends the process by it, once the files are complete.
// No exception ends the process: the compiler has removed its temporary
// files on the way out, and the status says the run failed.
#include <iostream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "driver/run_compiler.hpp"
#include "io/process.hpp"

namespace {

// The run itself; the command line is copied in here, so that memory that
// runs out for it is caught as well.
int run(int argc, char** argv) {
  const std::vector<std::string> params(argv + 1, argv + argc);
  quorc::RunOptions options;
  options.console_is_terminal = quorc::io::standard_output_is_terminal();
  return quorc::run_compiler(params, std::cout, std::move(options));
}

}  // namespace

int main(int argc, char** argv) {
  quorc::io::prepare_process();
  int status = quorc::kExitError;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Not even the command line could be held: nothing has started yet.
    quorc::report_fatal_startup(std::cout, quorc::kRunPlace);
    status = quorc::kExitFatal;
  } catch (...) {
    status = quorc::kExitError;
  }
  if (const int signal_number = quorc::io::pending_stop_signal(); signal_number != 0) {
    quorc::io::end_by_signal(signal_number);
  }
  return status;
}
