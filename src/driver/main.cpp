// The quorc command: forwards the command line to the compiler and its exit
// status to the caller.
#include <iostream>
#include <string>
#include <vector>

#include "driver/run_compiler.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> params(argv + 1, argv + argc);
  return quorc::run_compiler(params, std::cout);
}
