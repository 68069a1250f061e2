// The 6-byte real: literals encoded exactly with rounding to the nearest,
// and every real decoded to its value.
#include "lang/real.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "support/bytes.hpp"

namespace quorc::test {
namespace {

struct RealCase {
  std::string_view text;
  std::string_view bytes;  // empty: not a valid literal
};

TEST(RealLiterals, ExactValuesRoundingAndLimits) {
  const RealCase cases[] = {
      {"1.0", "81 00 00 00 00 00"},
      {"1.5", "81 00 00 00 00 40"},
      {"10.0", "84 00 00 00 00 20"},
      {"100.25", "87 00 00 00 80 48"},
      {"1500.0", "8B 00 00 00 80 3B"},
      {"1.5E3", "8B 00 00 00 80 3B"},
      {"0.5", "80 00 00 00 00 00"},
      {"0.0", "00 00 00 00 00 00"},
      {"000.000E5", "00 00 00 00 00 00"},
      // 0.1 is 1.6 * 2^-4: the fraction 0.6 * 2^39 rounds up to ...CD.
      {"0.1", "7D CD CC CC CC 4C"},
      // 1 + 2^-40 lies halfway between two reals and rounds to the even one;
      // 1 + 3 * 2^-40 rounds up.
      {"1.0000000000009094947017729282379150390625", "81 00 00 00 00 00"},
      {"1.0000000000027284841053187847137451171875", "81 02 00 00 00 00"},
      // The largest real, (2 - 2^-39) * 2^126, and just above it.
      {"170141183460314489226776631181521715200.0", "FF FF FF FF FF 7F"},
      {"170141183460469231731687303715884105727.0", ""},
      // The smallest, 2^-128; far below it everything is 0.
      {"0.00000000000000000000000000000000000000293873587705571876992184134305561419454666389193021880377187926569604314863681793212890625",
       "01 00 00 00 00 00"},
      {"0.0000000000000000000000000000000000000000001", "00 00 00 00 00 00"},
      {"1.5E63", ""},
      {"1.5E64", ""},
      {"1.", "81 00 00 00 00 00"},
      {".5", ""},
      {"1.5E", ""},
      {"1.5X", ""},
  };
  for (const RealCase& c : cases) {
    const std::optional<Real6> real = encode_real(c.text);
    if (c.bytes.empty()) {
      EXPECT_FALSE(real.has_value()) << c.text;
    } else {
      ASSERT_TRUE(real.has_value()) << c.text;
      EXPECT_EQ(hex(std::string(real->begin(), real->end())), c.bytes) << c.text;
    }
  }
  EXPECT_EQ(negate_real(*encode_real("1.5"))[5], 0xC0);
  EXPECT_EQ(negate_real(*encode_real("0.0"))[5], 0x00);
}

TEST(RealLiterals, ValuesThatADoubleHoldsDecodeToThemselves) {
  const std::string_view literals[] = {
      "1.0", "1.5", "10.0", "100.25", "1500.0", "0.5", "0.0",
      "170141183460314489226776631181521715200.0",
      "0.00000000000000000000000000000000000000293873587705571876992184134305561419454666389193021880377187926569604314863681793212890625",
  };
  for (const std::string_view literal : literals) {
    const std::optional<Real6> real = encode_real(literal);
    ASSERT_TRUE(real.has_value()) << literal;
    EXPECT_EQ(decode_real(*real), std::stod(std::string(literal))) << literal;
    EXPECT_EQ(decode_real(negate_real(*real)), -std::stod(std::string(literal))) << literal;
  }
  EXPECT_EQ(decode_real(kRealMinusOne), -1.0);
  EXPECT_EQ(kRealMinusOne, negate_real(*encode_real("1.0")));
}

// The exact decimal expansion of any real is a literal that encodes to the
// same six bytes: the encoder and the decoder agree on every bit.
TEST(RealLiterals, EveryRealRoundTripsThroughItsExactDecimal) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t bits = random();
    Real6 real{};
    real[0] = static_cast<std::uint8_t>(1 + bits % 255);
    for (std::size_t b = 1; b < 6; ++b) real[b] = static_cast<std::uint8_t>(bits >> (8 * b + 8));
    real[5] = static_cast<std::uint8_t>(real[5] & ~kRealSignBit);
    // 168 places reach the last bit of the smallest real.
    char literal[256];
    std::snprintf(literal, sizeof literal, "%.170f", decode_real(real));
    const std::optional<Real6> encoded = encode_real(literal);
    ASSERT_TRUE(encoded.has_value()) << literal;
    EXPECT_EQ(hex(std::span<const std::uint8_t>(*encoded)), hex(std::span<const std::uint8_t>(real))) << literal;
  }
}

}  // namespace
}  // namespace quorc::test
