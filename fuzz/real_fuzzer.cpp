// libFuzzer entry: every input is read as a real literal. The conversion
// with its fast ways must give what the exact way gives; a literal whose
// form is accepted must have its digits read, and those digits handed back
// must convert alike; and the shortest literal of a real converts back to
// it, and is the one the exact expansion finds, for the real of the literal
// and for the real whose six bytes the input starts with. A broken promise
// aborts, so that libFuzzer keeps the input; the
// sanitizers catch any read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <optional>
#include <string_view>

#include "lang/real.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "real_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view literal(reinterpret_cast<const char*>(data), size);
  const std::optional<quorc::Real6> exact = quorc::encode_real_exact(literal);
  if (quorc::encode_real(literal) != exact) fail("the fast ways and the exact way give different reals");
  const std::optional<quorc::RealDigits> digits = quorc::read_real_digits(literal);
  if (exact && !digits) fail("a literal that converts has no digits read");
  if (digits && quorc::encode_real(*digits, literal) != exact) fail("the digits read convert to another real");
  if (exact && quorc::encode_real(quorc::shortest_real_literal(*exact)) != exact) {
    fail("the shortest literal of a real converts to another");
  }
  if (exact && quorc::shortest_real_literal(*exact) != quorc::shortest_real_literal_exact(*exact)) {
    fail("the fast and the exact way give different shortest literals");
  }
  quorc::Real6 pattern{};
  std::copy_n(data, std::min(size, pattern.size()), pattern.begin());
  if (quorc::shortest_real_literal(pattern) != quorc::shortest_real_literal_exact(pattern)) {
    fail("the fast and the exact way give different shortest literals of a byte pattern");
  }
  return 0;
}
