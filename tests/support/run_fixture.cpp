#include "support/run_fixture.hpp"

#include <stdexcept>

#include "codegen/emit.hpp"
#include "io/buffered_file.hpp"
#include "scan/scanner.hpp"

namespace quorc::test {

RunFixture::RunFixture(std::string_view source) {
  write_file("s.src", source);
  run->diag.out = &out;
  run->diag.source_name = &run->settings.source_file_name;
  run->settings.source_file_name = "S.SRC";
  run->code.buffer.assign(32767, 0);
  run->code.limit = 32511;
  run->code.tables.fixups.reserve(kMaxFixups);
  run->source_block.assign(32767, 0);
  if (open_source(run->scan, "S.SRC", run->source_block) != io::kOk) {
    throw std::runtime_error("cannot open the fixture source");
  }
}

std::vector<std::string> RunFixture::tokens() {
  std::vector<std::string> all;
  for (;;) {
    next_token(run->scan);
    if (run->diag.error_flag || (run->diag.abort_flag && run->scan.token.empty())) break;
    all.push_back(run->scan.token);
    if (run->diag.abort_flag) break;
  }
  return all;
}

std::string RunFixture::code() const {
  const auto& bytes = run->code.buffer;
  return {bytes.begin(), bytes.begin() + code_position(run->code)};
}

}  // namespace quorc::test
