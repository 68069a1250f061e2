// The exact real conversion on many random literals, against what the
// nearest double gives whenever that cannot differ, and on literals halfway
// between two reals and just beside them; its fast way against its exact
// way; and the shortest literal of a real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lang/real.hpp"
#include "support/bytes.hpp"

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
  for (int i = 0; i < 20000; ++i) expect_agree(random_literal(random, 21));
  for (int i = 0; i < 6000; ++i) {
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

// Literals of up to 2^53 as digits and a power of ten up to 22 either way
// take the quickest way, through one double operation: on random ones, and
// on 40-bit midpoints and their neighbours, which that way must leave to the
// others.
TEST(RealConversion, DoubleWayAgreesWithTheExactWay) {
  std::mt19937_64 random(5322);
  const auto expect_agree = [](const std::string& text) { EXPECT_EQ(encode_real(text), encode_real_exact(text)) << text; };
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t digits = random() >> (11u + random() % 40u);
    const int power = static_cast<int>(random() % 45) - 22;
    const std::string text = std::to_string(digits) + ".";
    expect_agree(power >= 0 ? text + "E" + std::to_string(power) : literal_of(digits, power));
  }
  for (int i = 0; i < 6000; ++i) {
    const std::uint64_t odd = (random() >> 23u) | kMantissaEnd | 1u;
    const std::uint64_t middle = odd << (random() % 13u);
    for (const std::uint64_t near : {middle - 1, middle, middle + 1}) expect_agree(std::to_string(near) + ".");
  }
}

// The significant digits of a literal: "0.0120E3" has "12".
std::string significant_digits(std::string_view literal) {
  std::string digits;
  for (const char c : literal.substr(0, literal.find('E'))) {
    if (c != '.') digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  return digits.substr(first, digits.find_last_not_of('0') - first + 1);
}

// The literal printed for a real (sign bit clear) converts back to it;
// neither of the two nearest literals of one digit fewer does; and of the two
// nearest of as many digits, the other is no nearer or does not convert.
void expect_shortest(const Real6& real) {
  const std::string text = shortest_real_literal(real);
  ASSERT_EQ(encode_real(text), real) << text;
  const std::string printed = significant_digits(text);
  const auto count = static_cast<int>(printed.size());
  // The C library prints the exact decimal of a double: "d.ddd...e+XX".
  char exact[256];
  std::snprintf(exact, sizeof exact, "%.200e", decode_real(real));
  const std::string_view exact_text(exact);
  const std::size_t e = exact_text.find('e');
  const std::string digits = significant_digits(exact_text.substr(0, e));
  const int lead = std::atoi(exact + e + 1);
  // digits cut to n of them, and the next n-digit number: as literals.
  const auto near = [&](int n, bool up) {
    const std::uint64_t cut = std::stoull((digits + std::string(20, '0')).substr(0, static_cast<std::size_t>(n)));
    return literal_of(cut + (up ? 1 : 0), lead - n + 1);
  };
  for (const bool up : {false, true}) {
    if (count > 1) {
      EXPECT_NE(encode_real(near(count - 1, up)), real) << text << " is longer than " << near(count - 1, up);
    }
  }
  if (digits.size() <= printed.size()) return;  // exact
  const bool printed_below = significant_digits(near(count, false)) == printed;
  if (encode_real(near(count, printed_below)) != real) return;
  // Both convert: the rest of the digits tells which is nearer.
  const std::string rest = digits.substr(printed.size());
  if (rest == "5") return;
  EXPECT_EQ(printed_below, rest < "5") << text << " is farther than " << near(count, printed_below);
}

TEST(RealLiteralText, FixedCases) {
  const std::pair<std::string_view, std::string_view> from_literals[] = {
      {"0.0", "0."},
      {"1.0", "1."},
      {"0.1", "0.1"},
      {"1500.0", "1500."},  // as short as 1.5E3
      {"1000.0", "1.E3"},
      {"1.0E10", "1.E10"},
      {"12345678901234567890.0", "1234567890123.E7"},
      // Halfway between two reals: 1.0, the even one.
      {"1.0000000000009094947017729282379150390625", "1."},
      // 2^37 + 1/4: ...472.2 and ...472.3 are as near and as long.
      {"137438953472.25", "137438953472.2"},
  };
  for (const auto& [literal, text] : from_literals) EXPECT_EQ(shortest_real_literal(*encode_real(literal)), text) << literal;
  const std::pair<std::string_view, std::string_view> from_bytes[] = {
      {"00 00 00 00 00 80", "0."},
      {"81 00 00 00 00 C0", "1.5"},
      {"FF FF FF FF FF 7F", "1.701411834603E38"},
      {"01 00 00 00 00 00", "0.000000000000000000000000000000000000002938735877056"},
      {"00 01 00 00 00 00", ""},
      {"00 00 00 00 00 40", ""},
  };
  for (const auto& [bytes, text] : from_bytes) {
    const std::string raw = unhex(bytes);
    Real6 real{};
    ASSERT_EQ(raw.size(), real.size()) << bytes;
    std::copy_n(raw.begin(), real.size(), real.begin());
    EXPECT_EQ(shortest_real_literal(real), text) << bytes;
  }
}

// Random literals of every kind the conversion meets: random digits and
// exponents, values near the smallest real and the largest, halfway between
// two reals, powers of ten and of two.
TEST(RealLiteralText, EveryLiteralPrintsShortestAndConvertsBack) {
  std::mt19937_64 random(314);
  const auto random_digits = [&random](std::size_t count) {
    std::string digits;
    for (std::size_t i = 0; i < count; ++i) digits += static_cast<char>('1' + random() % 9);
    return digits;
  };
  std::vector<std::string> literals;
  for (int i = 0; i < 3000; ++i) literals.push_back(random_literal(random, 20));
  for (int i = 0; i < 400; ++i) {
    literals.push_back("0." + std::string(36 + random() % 6, '0') + random_digits(1 + random() % 20));
    literals.push_back("1.7014118346" + random_digits(random() % 10) + "E38");
    for (const std::string& text : halfway_literals(random).texts) literals.push_back(text);
  }
  for (int power = 0; power <= 63; ++power) literals.push_back("1.E" + std::to_string(power));
  for (std::size_t places = 1; places <= 45; ++places) literals.push_back("0." + std::string(places - 1, '0') + "1");
  for (int power = -128; power <= 127; ++power) {
    char text[256];
    std::snprintf(text, sizeof text, "%.170f", std::ldexp(1.0, power));
    literals.emplace_back(text);
  }
  for (const std::string& literal : literals) {
    if (const std::optional<Real6> real = encode_real(literal)) expect_shortest(*real);
  }
}

// Every 6-byte pattern but those of an exponent byte 0 with a fraction bit
// set prints, whatever its sign, as the literal of its magnitude.
TEST(RealLiteralText, EveryReachablePatternPrints) {
  std::mt19937_64 random(2718);
  for (int i = 0; i < 1500; ++i) {
    const std::uint64_t bits = random();
    Real6 real{};
    for (std::size_t b = 0; b < 6; ++b) real[b] = static_cast<std::uint8_t>(bits >> (8 * b));
    if (i % 6 == 0) real[0] = 0;
    if (i % 6 == 1) real[0] = i % 4 == 1 ? 1 : 255;
    Real6 magnitude = real;
    magnitude[5] = static_cast<std::uint8_t>(magnitude[5] & ~kRealSignBit);
    if (real[0] == 0 && magnitude != Real6{}) {
      EXPECT_EQ(shortest_real_literal(real), "");
      continue;
    }
    EXPECT_EQ(shortest_real_literal(real), shortest_real_literal(magnitude));
    expect_shortest(magnitude);
  }
}

}  // namespace
}  // namespace quorc::test
