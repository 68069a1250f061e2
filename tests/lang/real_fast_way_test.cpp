// The one-pass reading of real literals and the fast ways of converting
// them, held to the exact big-number way on texts of every shape and length
// (valid or not) and on values at the edges of each fast way; the digits
// the reading gathers, as a scanner would hand them over, held to a plain
// character-by-character reading; and the shortest literal of a real, found
// by integers alone, held to the one found by the exact expansion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lang/real.hpp"

namespace quorc::test {
namespace {

// A literal of the accepted form read the plain way: the significant digits
// ("" for the value 0), the power of ten of the last one, and the count of
// all digits written.
struct PlainDigits {
  std::string significant;
  int exponent = 0;
  int written = 0;
};

bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<PlainDigits> read_plainly(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || point == 0) return std::nullopt;
  const std::size_t e = text.find('E', point);
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + 1, e == std::string_view::npos ? e : e - point - 1);
  if (!all_digits(whole) || !all_digits(fraction)) return std::nullopt;
  int exponent = 0;
  if (e != std::string_view::npos) {
    const std::string_view exponent_text = text.substr(e + 1);
    if (exponent_text.empty() || !all_digits(exponent_text)) return std::nullopt;
    for (const char c : exponent_text) {
      exponent = exponent * 10 + (c - '0');
      if (exponent > 63) return std::nullopt;
    }
  }
  const std::string digits = std::string(whole) + std::string(fraction);
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  return PlainDigits{digits.substr(first), exponent - static_cast<int>(fraction.size()), static_cast<int>(whole.size() + fraction.size())};
}

// The text is converted from a buffer of exactly its size, so that a
// sanitizer build catches any read past its end. The fast conversion must
// give what the exact one gives; the digits read must be those of the plain
// reading; and those digits, handed over as a scanner would gather them,
// with any length from the significant digits to all written, convert alike.
void expect_agreement(std::string_view text) {
  const std::vector<char> buffer(text.begin(), text.end());
  const std::string_view literal(buffer.data(), buffer.size());
  const std::optional<Real6> exact = encode_real_exact(literal);
  EXPECT_EQ(encode_real(literal), exact) << text;
  const std::optional<RealDigits> read = read_real_digits(literal);
  const std::optional<PlainDigits> plain = read_plainly(text);
  ASSERT_EQ(read.has_value(), plain.has_value()) << text;
  if (!plain) return;
  const auto significant = static_cast<int>(plain->significant.size());
  EXPECT_GE(read->length, significant) << text;
  EXPECT_LE(read->length, plain->written) << text;
  if (significant > 19) return;
  const std::uint64_t digits = significant == 0 ? 0 : std::stoull(plain->significant);
  EXPECT_EQ(read->digits, digits) << text;
  if (significant != 0) {
    EXPECT_EQ(read->exponent, plain->exponent) << text;
  }
  for (const int length : {significant, plain->written}) {
    EXPECT_EQ(encode_real(RealDigits{digits, length, plain->exponent}, literal), exact) << text << " length " << length;
  }
}

// `count` digits: random, or a run of zeros and then random, or mostly
// nines, or all zeros, as `style` says.
std::string digit_string(std::mt19937_64& random, std::size_t count, std::size_t style) {
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) {
    const auto any = static_cast<char>('0' + random() % 10);
    switch (style % 4) {
      case 0: digits += any; break;
      case 1: digits += i < count / 2 ? '0' : any; break;
      case 2: digits += random() % 8 != 0 ? '9' : any; break;
      default: digits += '0'; break;
    }
  }
  return digits;
}

// Every count of digits up to 34, with the point before each of them or
// after the last, or with none, and each kind of exponent part: eight
// characters and sixteen are where the reading changes its way.
TEST(RealFastWay, AgreesWithTheExactWayOnTextsOfEveryLengthAndShape) {
  std::mt19937_64 random(8);
  const std::string_view exponents[] = {"",    "E",    "E0",   "E7",   "E22",  "E23",  "E38",
                                        "E63", "E64",  "E99",  "E007", "E063", "E064", "E00000000000000000000063",
                                        // 2^64 + 5: as a 64-bit number, 5.
                                        "E18446744073709551621", "E+5", "e5", "E5X", "E1.5", "E 5"};
  for (std::size_t count = 1; count <= 34; ++count) {
    for (std::size_t point = 0; point <= count + 1; ++point) {
      const std::string digits = digit_string(random, count, count + point);
      std::string text = digits;
      if (point <= count) text.insert(point, ".");
      for (const std::string_view exponent : exponents) expect_agreement(text + std::string(exponent));
    }
  }
}

// A literal of up to 24 digits with one slip: a character replaced,
// inserted or dropped, or one added at the end, the slip any byte at all
// (the reading of eight at a time must tell every one from a digit), and
// often one of the form's own.
TEST(RealFastWay, AgreesWithTheExactWayOnTextsOneSlipFromALiteral) {
  std::mt19937_64 random(1961);
  const char form[] = {'.', 'E', '0', '9'};
  for (int i = 0; i < 20000; ++i) {
    const std::size_t count = 1 + random() % 24;
    const std::string digits = digit_string(random, count, random());
    std::string text = digits.substr(0, 1 + random() % count) + "." + digits.substr(1 + random() % count);
    if (random() % 3 == 0) text += "E" + std::to_string(random() % 70);
    const char slip = random() % 4 == 0 ? form[random() % std::size(form)] : static_cast<char>(random() % 256);
    const std::size_t at = random() % (text.size() + 1);
    switch (random() % 4) {
      case 0: if (at < text.size()) text[at] = slip; break;
      case 1: text.insert(at, 1, slip); break;
      case 2: if (at < text.size()) text.erase(at, 1); break;
      default: text += slip; break;
    }
    expect_agreement(text);
  }
}

// The literal of digits * 10^power: plain, and with an exponent part where
// one can stand ("12.5", "0.0125", "1.25E1").
std::vector<std::string> literals_of(const std::string& digits, int power) {
  std::vector<std::string> texts;
  std::string plain = digits;
  if (power >= 0) {
    plain += std::string(static_cast<std::size_t>(power), '0') + ".";
  } else {
    const auto places = static_cast<std::size_t>(-power);
    if (plain.size() <= places) plain.insert(0, places - plain.size() + 1, '0');
    plain.insert(plain.size() - places, ".");
  }
  texts.push_back(plain);
  const int lead = power + static_cast<int>(digits.size()) - 1;
  if (lead >= 0) texts.push_back(digits.substr(0, 1) + "." + digits.substr(1) + "E" + std::to_string(lead));
  return texts;
}

// Values at the edges of the fast ways: doubles that lie just below, on and
// just above a midpoint between two reals, and some whose rounding carries
// into the next power of two, at every power of two of the reals' range and
// a little beyond it, written with 1 to 19 significant digits; digits about
// 2^53 and 2^64, and powers of ten about 22 and 27, where the fast ways end.
TEST(RealFastWay, AgreesWithTheExactWayAtTheEdgesOfItsWays) {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 52u;  // a double's implicit bit
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 12u;  // half of the lowest real bit, in a double
  const std::uint64_t significands[] = {kTop, kTop + kHalf - 1, kTop + kHalf, kTop + kHalf + 1, 2 * kTop - 1,
                                        2 * kTop - kHalf, 2 * kTop - kHalf - 1};
  for (int power = -132; power <= 128; ++power) {
    for (const std::uint64_t significand : significands) {
      const double value = std::ldexp(static_cast<double>(significand), power - 52);
      for (int digits = 1; digits <= 19; digits += 1 + (power & 1)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        const std::string printed(text);
        const std::size_t e = printed.find('e');
        std::string mantissa = printed.substr(0, e);
        mantissa.erase(1, 1);  // the point
        if (mantissa.size() == 1) mantissa = printed.substr(0, 1);
        for (const std::string& literal : literals_of(mantissa, std::stoi(printed.substr(e + 1)) - digits + 1)) {
          expect_agreement(literal);
        }
      }
    }
  }
  const std::string near_limits[] = {"9007199254740991", "9007199254740992", "9007199254740993", "9007199254740994",
                                     "9999999999999999", "9999999999999999999", "18446744073709551615",
                                     "18446744073709551616", "10000000000000000000", "1844674407370955161"};
  for (const std::string& digits : near_limits) {
    for (int power = -30; power <= 30; ++power) {
      for (const std::string& literal : literals_of(digits, power)) expect_agreement(literal);
    }
  }
}

// A real of a biased exponent and 39 fraction bits, sign clear; as one
// number, exponent above fraction, the next real up is one more.
Real6 real_of_bits(std::uint64_t bits) {
  Real6 real{};
  real[0] = static_cast<std::uint8_t>(bits >> kRealFractionBits);
  for (std::size_t i = 0; i < 5; ++i) real[i + 1] = static_cast<std::uint8_t>(bits >> (8 * i));
  real[5] = static_cast<std::uint8_t>(real[5] & ~kRealSignBit);
  return real;
}

std::uint64_t bits_of_real(const Real6& real) {
  std::uint64_t fraction = 0;
  for (std::size_t i = 5; i > 0; --i) fraction = fraction << 8u | real[i];
  fraction &= (std::uint64_t{1} << kRealFractionBits) - 1;
  return std::uint64_t{real[0]} << kRealFractionBits | fraction;
}

void expect_same_literal(const Real6& real) {
  EXPECT_EQ(shortest_real_literal(real), shortest_real_literal_exact(real))
      << "exponent " << int{real[0]} << " fraction " << (bits_of_real(real) & ((std::uint64_t{1} << kRealFractionBits) - 1));
}

constexpr std::uint64_t kFractionEnd = std::uint64_t{1} << kRealFractionBits;
constexpr std::uint64_t kLargestBits = (std::uint64_t{255} << kRealFractionBits) | (kFractionEnd - 1);
constexpr std::uint64_t kSmallestBits = std::uint64_t{1} << kRealFractionBits;

// Every exponent byte, with the fractions at the ends of each binade (the
// power of two itself, whose interval is narrower below, and its neighbours),
// each single bit, and random ones; every top 16 bits of the fraction at the
// smallest exponent, about 1, about 2^40 and the largest (with no lower bits,
// values of few digits, such as 1.5 or 0.375).
TEST(RealFastWay, ShortestLiteralAgreesWithTheExactOneAtEveryExponent) {
  std::mt19937_64 random(1939);
  expect_same_literal(Real6{});
  for (std::uint64_t exponent = 1; exponent <= 255; ++exponent) {
    std::vector<std::uint64_t> fractions = {0, 1, 2, 3, kFractionEnd - 1, kFractionEnd - 2, kFractionEnd / 2,
                                            kFractionEnd / 2 - 1, kFractionEnd / 2 + 1};
    for (unsigned bit = 0; bit < kRealFractionBits; ++bit) fractions.push_back(std::uint64_t{1} << bit);
    for (int i = 0; i < 48; ++i) fractions.push_back(random() % kFractionEnd);
    for (const std::uint64_t fraction : fractions) expect_same_literal(real_of_bits(exponent << kRealFractionBits | fraction));
  }
  constexpr unsigned kBelowTop = kRealFractionBits - 16;
  for (const std::uint64_t exponent : {1u, 129u, 168u, 255u}) {
    for (std::uint64_t top = 0; top < (std::uint64_t{1} << 16u); ++top) {
      expect_same_literal(real_of_bits(exponent << kRealFractionBits | top << kBelowTop));
    }
  }
}

// The reals about the interval ends: those next to a literal of one to six
// digits, which lies just beyond their interval (or on its end), at every
// power of ten of the range; and the two reals either side of a midpoint
// that a literal of few digits writes exactly, odd * 10^p with odd * 5^p of
// 41 bits, which converts to the even one of the two only.
TEST(RealFastWay, ShortestLiteralAgreesWithTheExactOneAtTheEndsOfIntervals) {
  std::mt19937_64 random(2024);
  const std::uint64_t ceilings[] = {10, 100, 1000, 10'000, 100'000, 1'000'000};
  for (int power = -45; power <= 38; ++power) {
    for (int i = 0; i < 40; ++i) {
      const std::uint64_t digits = 1 + random() % ceilings[random() % std::size(ceilings)];
      const std::optional<Real6> real = encode_real(literals_of(std::to_string(digits), power - 5).front());
      if (!real || *real == Real6{}) continue;
      const std::uint64_t bits = bits_of_real(*real);
      for (std::uint64_t near = std::max(bits, kSmallestBits + 2) - 2; near <= std::min(bits + 2, kLargestBits); ++near) {
        expect_same_literal(real_of_bits(near));
      }
    }
  }
  for (int power = 0; power <= 17; ++power) {
    std::uint64_t five = 1;
    for (int i = 0; i < power; ++i) five *= 5;
    const std::uint64_t least = ((kFractionEnd * 2 + five - 1) / five) | 1;
    const std::uint64_t beyond = kFractionEnd * 4 / five;
    for (int i = 0; i < 60; ++i) {
      const std::uint64_t odd = least + 2 * (random() % std::max<std::uint64_t>((beyond - least + 1) / 2, 1));
      if (odd >= beyond) continue;
      // The midpoint odd * 5^p * 2^p between the mantissas (odd * 5^p - 1) / 2
      // and one more, of the power of two p + 1.
      const std::uint64_t below = (odd * five - 1) / 2;
      if (below + 1 >= 2 * kFractionEnd) continue;
      const std::uint64_t exponent = static_cast<std::uint64_t>(power + 1 + 168);
      for (const std::uint64_t mantissa : {below, below + 1}) {
        expect_same_literal(real_of_bits(exponent << kRealFractionBits | (mantissa - kFractionEnd)));
      }
    }
  }
}

}  // namespace
}  // namespace quorc::test
