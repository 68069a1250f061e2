/*
 * Writes a source text into the scratch directory, starts a run and opens the text, so that a test
 * can drain its tokens or read back the code bytes emitted up to the current position.
 */
#include "support/run_fixture.hpp"

#include <stdexcept>

#include "codegen/emit.hpp"
#include "driver/run_compiler.hpp"
#include "driver/source_loop.hpp"
#include "scan/scanner.hpp"

namespace quorc::test {

RunFixture::RunFixture(std::string_view source) {
  write_file("s.src", source);
  run = start_run(out, {});
  if (!run) throw std::runtime_error("the run did not start");
  run->settings.source_file_name = "S.SRC";
  if (!open_source_file(*run)) throw std::runtime_error("cannot open the fixture source");
}

std::vector<std::string> RunFixture::tokens() {
  std::vector<std::string> all;
  try {
    for (;;) {
      next_token(run->scan);
      // The scanner may stop with a last token still in hand, which counts; an empty one does not.
      if (run->scan.stopped && run->scan.token.empty()) break;
      all.emplace_back(run->scan.token);
      if (run->scan.stopped) break;
    }
  } catch (const CompileError&) {
    return all;
  }
  return all;
}

std::string RunFixture::code() const {
  const auto& bytes = run->code.buffer;
  return {bytes.begin(), bytes.begin() + code_position(run->code)};
}

}  // namespace quorc::test
