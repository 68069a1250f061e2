// The exact real conversion on many random literals, against what the
// nearest double gives whenever that cannot differ, and on literals halfway
// between two reals and just beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lang/real.hpp"

namespace quorc::test {
namespace {

constexpr int kMantissaBits = kRealFractionBits + 1;
constexpr std::uint64_t kMantissaEnd = std::uint64_t{1} << kMantissaBits;

// The real of top * 2^power, for a mantissa `top` of 40 bits or exactly 2^40
// (a rounding that carried); empty beyond the largest real.
std::optional<Real6> real_of(std::uint64_t top, int power) {
  if (top == kMantissaEnd) {
    top >>= 1u;
    ++power;
  }
  const int biased = kRealExponentBias + power + kRealFractionBits;
  if (biased > 255) return std::nullopt;
  if (biased < 1) return Real6{};
  Real6 real{};
  real[0] = static_cast<std::uint8_t>(biased);
  for (std::size_t i = 0; i < 5; ++i) real[i + 1] = static_cast<std::uint8_t>(top >> (8 * i));
  real[5] = static_cast<std::uint8_t>(real[5] & ~kRealSignBit);
  return real;
}

// The real nearest to the literal, through the double nearest to it: the two
// roundings agree unless that double lies exactly halfway between two reals,
// when the answer is unknown (the outer empty).
std::optional<std::optional<Real6>> via_double(const std::string& text) {
  const double value = std::strtod(text.c_str(), nullptr);
  if (value == 0.0) return std::optional<Real6>(Real6{});
  if (std::isinf(value)) return std::optional<Real6>();
  int exponent = 0;
  const auto bits = static_cast<std::uint64_t>(std::ldexp(std::frexp(value, &exponent), 53));
  constexpr int kDropped = 53 - kMantissaBits;
  const std::uint64_t half = std::uint64_t{1} << (kDropped - 1);
  const std::uint64_t low = bits & ((half << 1u) - 1);
  if (low == half) return std::nullopt;
  const std::uint64_t top = (bits >> kDropped) + (low > half ? 1 : 0);
  return real_of(top, exponent - kMantissaBits);
}

// A random literal: up to `max_digits` digits around the point, mostly
// small, sometimes with long runs of zeros or nines, and an exponent.
std::string random_literal(std::mt19937_64& random, std::size_t max_digits) {
  const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto digits = [&](std::size_t count) {
    std::string text;
    const std::size_t style = below(4);
    for (std::size_t i = 0; i < count; ++i) {
      if (style == 1) {
        text += i == 0 || below(8) != 0 ? '0' : static_cast<char>('0' + below(10));
      } else if (style == 2) {
        text += below(8) != 0 ? '9' : static_cast<char>('0' + below(10));
      } else {
        text += static_cast<char>('0' + below(10));
      }
    }
    return text;
  };
  const std::size_t length = below(4) == 0 ? max_digits : 1 + below(20);
  const std::size_t whole = 1 + below(length);
  std::string text = digits(whole) + "." + digits(length - whole + 1);
  if (below(2) == 0) text += "E" + std::to_string(below(64));
  return text;
}

// A value of the form odd * 2^power with a 41-bit odd number, which lies
// halfway between two neighbouring reals (or on one), written out in full;
// and the literals just above and just below it.
struct Halfway {
  std::vector<std::string> texts;  // halfway, just above, just below
  std::optional<Real6> even;       // the neighbour with the even mantissa
};
Halfway halfway_literals(std::mt19937_64& random) {
  const int power = static_cast<int>(random() % 257) - 170;
  const std::uint64_t odd = (random() >> 23u) | kMantissaEnd | 1u;
  const std::uint64_t below = odd >> 1u;
  std::vector<int> digits;  // lowest first
  for (std::uint64_t rest = odd; rest != 0; rest /= 10) digits.push_back(static_cast<int>(rest % 10));
  // odd * 2^power = odd * 5^-power / 10^-power when the power is negative.
  const int factor = power < 0 ? 5 : 2;
  for (int i = 0; i < (power < 0 ? -power : power); ++i) {
    int carry = 0;
    for (int& d : digits) {
      const int product = d * factor + carry;
      d = product % 10;
      carry = product / 10;
    }
    for (; carry != 0; carry /= 10) digits.push_back(carry % 10);
  }
  std::string all;
  for (auto d = digits.rbegin(); d != digits.rend(); ++d) all += static_cast<char>('0' + *d);
  std::string whole = all;
  std::string fraction = "0";
  if (power < 0) {
    const auto places = static_cast<std::size_t>(-power);
    if (all.size() > places) {
      whole = all.substr(0, all.size() - places);
      fraction = all.substr(all.size() - places);
    } else {
      whole = "0";
      fraction = std::string(places - all.size(), '0') + all;
    }
  }
  std::string less = fraction;
  std::size_t last = less.find_last_not_of('0');
  if (last != std::string::npos) less[last] = static_cast<char>(less[last] - 1);
  return {{whole + "." + fraction, whole + "." + fraction + "1", whole + "." + less + "9"},
          real_of(below + (below & 1u), power + 1)};
}

// The conversion gives what the nearest double gives, where that is known.
void expect_same(const std::string& text) {
  if (const auto expected = via_double(text)) {
    EXPECT_EQ(encode_real(text), *expected) << text;
  }
}

TEST(RealConversion, AgreesWithTheNearestDoubleOnRandomLiterals) {
  std::mt19937_64 random(20261220);
  for (int i = 0; i < 20000; ++i) expect_same(random_literal(random, 40));
  for (int i = 0; i < 2000; ++i) expect_same(random_literal(random, 253));
}

TEST(RealConversion, AgreesWithTheNearestDoubleHalfwayBetweenReals) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 3000; ++i) {
    const Halfway halfway = halfway_literals(random);
    EXPECT_EQ(encode_real(halfway.texts[0]), halfway.even) << halfway.texts[0];
    for (const std::string& text : halfway.texts) expect_same(text);
  }
}

TEST(RealConversion, AgreesWithTheNearestDoubleAtTheEndsOfTheRange) {
  const std::string near_zero[] = {"0." + std::string(38, '0') + "29387358770557", "0." + std::string(38, '0') + "293873587705",
                                   "0." + std::string(39, '0') + "1", "0." + std::string(40, '0') + "9",
                                   "0." + std::string(200, '0') + "1", "0." + std::string(250, '0')};
  for (const std::string& text : near_zero) expect_same(text);
  for (int e = 0; e <= 63; ++e) {
    expect_same("1.7014118346E" + std::to_string(e));
    expect_same("170141183460469231731687303715884105727.0E" + std::to_string(e % 3));
    expect_same("9." + std::string(240, '9') + "E" + std::to_string(e));
    expect_same("0." + std::string(200, '0') + "1E" + std::to_string(e));
  }
}

// digits * 10^power with the point in it: "12.5", "0.0125", "1250.0".
std::string literal_of(std::uint64_t digits, int power) {
  std::string text = std::to_string(digits);
  if (power >= 0) return text + std::string(static_cast<std::size_t>(power), '0') + ".0";
  const auto places = static_cast<std::size_t>(-power);
  if (text.size() <= places) text.insert(0, places - text.size() + 1, '0');
  text.insert(text.size() - places, ".");
  return text;
}

// The same value with the point moved by an exponent of 0 to 63.
std::string with_exponent(std::uint64_t digits, int power, std::mt19937_64& random) {
  const int exponent = static_cast<int>(random() % 64);
  return literal_of(digits, power - exponent) + "E" + std::to_string(exponent);
}

// The conversion takes a faster way for literals of up to 19 significant
// digits and a small power of ten, which must answer as the exact way does:
// on random literals, and on values of 19 digits or fewer that lie halfway
// between two reals and one unit of their last digit beside them.
TEST(RealConversion, FastWayAgreesWithTheExactWay) {
  std::mt19937_64 random(1220);
  const auto expect_agree = [](const std::string& text) { EXPECT_EQ(encode_real(text), encode_real_exact(text)) << text; };
  for (int i = 0; i < 50000; ++i) expect_agree(random_literal(random, 21));
  for (int i = 0; i < 20000; ++i) {
    // odd * 2^power with a 41-bit odd number: 2^-9 * 5^9 keeps it in 19 digits.
    const int power = static_cast<int>(random() % 32) - 9;
    const std::uint64_t odd = (random() >> 23u) | kMantissaEnd | 1u;
    std::uint64_t digits = odd << static_cast<unsigned>(std::max(power, 0));
    for (int j = power; j < 0; ++j) digits *= 5;
    const int ten_power = std::min(power, 0);
    for (const std::uint64_t near : {digits - 1, digits, digits + 1}) {
      expect_agree(literal_of(near, ten_power));
      expect_agree(with_exponent(near, ten_power, random));
    }
    if (digits < 1'000'000'000'000'000'000u) {
      for (const std::uint64_t near : {digits * 10 - 1, digits * 10 + 1}) expect_agree(literal_of(near, ten_power - 1));
    }
  }
}

}  // namespace
}  // namespace quorc::test
