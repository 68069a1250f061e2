// The quorc-dis command: forwards the command line to the lister and its
// exit status to the caller.
#include <iostream>
#include <string>
#include <vector>

#include "dis/dis.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> params(argv + 1, argv + argc);
  return quorc::dis::run_dis(params, std::cout, std::cerr);
}
