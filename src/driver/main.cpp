// The quorc command: forwards the command line to the compiler and its exit
// status to the caller. A stop signal that came after the compiler last
// looked for one still ends the process by it, once the files are complete.
#include <iostream>
#include <string>
#include <vector>

#include "driver/run_compiler.hpp"
#include "io/process.hpp"

int main(int argc, char** argv) {
  quorc::io::prepare_process();
  const std::vector<std::string> params(argv + 1, argv + argc);
  const int status = quorc::run_compiler(params, std::cout);
  if (const int signal_number = quorc::io::pending_stop_signal(); signal_number != 0) {
    quorc::io::end_by_signal(signal_number);
  }
  return status;
}
