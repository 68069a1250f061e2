/*
 * Sets up scanner and code buffer over a text in memory and reads back what they produce. The
 * scanner is started on the fixture's own copy of the source, so the caller's text need not
 * outlive the constructor.
 */
#include "support/memory_fixture.hpp"

#include <limits>

#include "codegen/emit.hpp"
#include "driver/memory_budget.hpp"
#include "io/byte_source.hpp"

namespace quorc::test {

MemoryFixture::MemoryFixture(std::string_view source) : text(source), block(source_buffer_size_for(std::numeric_limits<std::size_t>::max())) {
  const std::uint16_t size = code_buffer_size_for(std::numeric_limits<std::size_t>::max());
  set_code_buffer(code, size, code_limit_for(size));
  start_scanning(scan, io::memory_bytes(text), block);
}

std::vector<std::string> MemoryFixture::tokens() {
  std::vector<std::string> all;
  try {
    for (;;) {
      next_token(scan);
      // The scanner can stop while still delivering a last token; that one is kept.
      if (scan.ways.stopped && scan.token.empty()) break;
      all.emplace_back(scan.token);
      if (scan.ways.stopped) break;
    }
  } catch (const CompileError&) {
    return all;
  }
  return all;
}

std::string MemoryFixture::emitted() const {
  // The position is capped at the buffer size, since a longer span would be out of range.
  const std::span<const std::uint8_t> bytes = code_buffer(code).first(std::min<std::size_t>(code_position(code), code.buffer_size));
  return {bytes.begin(), bytes.end()};
}

}  // namespace quorc::test
