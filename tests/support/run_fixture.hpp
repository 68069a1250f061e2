// A compiler run started as every run starts, with a source text opened but
// nothing compiled yet, for testing the scanner, the code generator and the
// parser's parts on their own.
#pragma once
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_state.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {

struct RunFixture {
  TempDir dir;
  std::ostringstream out;
  std::unique_ptr<Run> run;

  // Opens `source` as the run's source file; sizes as with ample memory.
  explicit RunFixture(std::string_view source = "");

  // Every token next_token delivers until the end of the source or an error.
  std::vector<std::string> tokens();
  // The code emitted so far for the current macro.
  std::string code() const;
};

}  // namespace quorc::test
