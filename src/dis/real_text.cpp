#include "dis/real_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string_view>

#include "lang/real.hpp"

namespace quorc::dis {

namespace {

// The work is exact integer arithmetic in 128 bits; the library's
// conversion, which takes several times as long, writes what does not fit.
__extension__ using Wide = unsigned __int128;

constexpr int kDigits = 12;  // a 6-byte real's 39-bit fraction shows in 12 digits
constexpr std::uint64_t kSmallestDigits = 100'000'000'000;    // 10^(kDigits - 1)
constexpr std::uint64_t kBeyondDigits = 1'000'000'000'000;    // 10^kDigits
constexpr int kLowestFixed = -4;                               // printf's %g: below this an exponent
constexpr std::size_t kPowers = 39;        // 10^38 is the largest power of ten below 2^128

constexpr auto kFives = powers_of<Wide, kPowers>(5);
constexpr auto kTens = powers_of<Wide, kPowers>(10);

// What lies below a quotient: nothing, less than half a unit, half, more.
enum class Rest : std::uint8_t { none, below_half, half, above_half };

struct Scaled {
  std::uint64_t quotient = 0;
  Rest rest = Rest::none;
};

// How `rest` stands to the unit `unit` (twice the rest is compared, which
// cannot overflow: the rest is below the unit, which is below 2^127).
Rest rest_of(Wide rest, Wide unit) {
  if (rest == 0) return Rest::none;
  const Wide twice = rest * 2;
  return twice < unit ? Rest::below_half : twice == unit ? Rest::half : Rest::above_half;
}

// The bits up to the highest one set.
int bit_width(std::uint64_t n) { return static_cast<int>(std::bit_width(n)); }
int bit_width(Wide n) {
  const auto high = static_cast<std::uint64_t>(n >> 64u);
  return high != 0 ? 64 + bit_width(high) : bit_width(static_cast<std::uint64_t>(n));
}

// floor(m * 2^e * 10^s) below 10^(kDigits + 1), and what lies below it;
// none when 128 bits do not hold the work.
std::optional<Scaled> scaled(std::uint64_t m, int e, int s) {
  if (s >= 0) {
    // m * 5^s * 2^(e + s)
    if (s >= static_cast<int>(kPowers) || bit_width(kFives[static_cast<std::size_t>(s)]) + bit_width(m) > 127) {
      return std::nullopt;
    }
    const Wide n = m * kFives[static_cast<std::size_t>(s)];
    const int shift = e + s;
    if (shift >= 0) {
      if (bit_width(n) + shift > 63) return std::nullopt;
      return Scaled{static_cast<std::uint64_t>(n << static_cast<unsigned>(shift)), Rest::none};
    }
    if (-shift >= 127) return std::nullopt;
    const auto bits = static_cast<unsigned>(-shift);
    const Wide quotient = n >> bits;
    if (bit_width(quotient) > 63) return std::nullopt;
    return Scaled{static_cast<std::uint64_t>(quotient), rest_of(n & ((Wide{1} << bits) - 1), Wide{1} << bits)};
  }
  // m * 2^e / 10^-s, for a value of 10^kDigits or more, which is an integer.
  if (-s >= static_cast<int>(kPowers) || e < 0 || bit_width(m) + e > 127) return std::nullopt;
  const Wide n = Wide{m} << static_cast<unsigned>(e);
  const Wide unit = kTens[static_cast<std::size_t>(-s)];
  const Wide quotient = n / unit;
  if (bit_width(quotient) > 63) return std::nullopt;
  return Scaled{static_cast<std::uint64_t>(quotient), rest_of(n % unit, unit)};
}

// A positive value's kDigits significant digits, rounded to the nearest
// (ties to even, as printf rounds), as an integer from 10^(kDigits - 1) up,
// and the power of ten of the first digit.
struct Significant {
  std::uint64_t digits = 0;
  int exponent = 0;
};

// Of the value m * 2^e, m not 0.
std::optional<Significant> significant_digits(std::uint64_t m, int e) {
  const int zeros = std::countr_zero(m);
  m >>= static_cast<unsigned>(zeros);
  e += zeros;
  // The value lies in [2^k, 2^(k+1)); floor(k log10 2) is its power of ten
  // or one below, and the digits tell which.
  const int k = e + bit_width(m) - 1;
  int exponent = (k * 315653) >> 20;
  std::optional<Scaled> digits;
  for (int tries = 0; tries < 3; ++tries) {
    digits = scaled(m, e, kDigits - 1 - exponent);
    if (!digits) return std::nullopt;
    if (digits->quotient >= kBeyondDigits) {
      ++exponent;
    } else if (digits->quotient < kSmallestDigits) {
      --exponent;
    } else {
      break;
    }
  }
  if (digits->quotient < kSmallestDigits || digits->quotient >= kBeyondDigits) return std::nullopt;
  std::uint64_t rounded = digits->quotient;
  if (digits->rest == Rest::above_half || (digits->rest == Rest::half && rounded % 2 != 0)) ++rounded;
  if (rounded == kBeyondDigits) {
    rounded = kSmallestDigits;
    ++exponent;
  }
  return Significant{rounded, exponent};
}

// Moves sixteen characters: a move of a fixed size, for runs of up to
// sixteen whose end the next store overwrites or the length leaves out.
void put_sixteen(char* to, const char* from) { std::memcpy(to, from, kRealTextSlack); }

// The digits in printf's %g form: fixed from 10^-4 to below 10^kDigits,
// with an exponent of at least two digits otherwise; no trailing zeros
// after the point, and no point without digits after it, but ".0" after
// the digits of an integer. Answers the end of what it wrote, which has
// room for kLongestRealText characters and kRealTextSlack after them.
char* put_general(char* out, const Significant& value) {
  // The digits, then '0' up to sixteen, then sixteen more to read past them.
  std::array<char, 2 * kRealTextSlack> digits{};
  put_sixteen_digits(digits.data(), value.digits, kDigits);
  // The digits up to the last that is not 0: the first is not.
  const auto kept = static_cast<std::size_t>(kDigits - trailing_decimal_zeros(value.digits).count);
  const int exponent = value.exponent;
  if (exponent < kLowestFixed || exponent >= kDigits) {
    out[0] = digits[0];
    out[1] = '.';
    put_sixteen(out + 2, digits.data() + 1);
    out += kept > 1 ? kept + 1 : 1;
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const auto magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);  // at most 308
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
    out[0] = static_cast<char>('0' + magnitude / 10 % 10);
    out[1] = static_cast<char>('0' + magnitude % 10);
    return out + 2;
  }
  if (exponent >= 0) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    put_sixteen(out, digits.data());
    if (kept <= whole) {
      std::copy_n(".0", 2, out + whole);
      return out + whole + 2;
    }
    out[whole] = '.';
    put_sixteen(out + whole + 1, digits.data() + whole);
    return out + kept + 1;
  }
  // "0." and the zeros after the point, fewer than -kLowestFixed.
  const auto zeros = static_cast<std::size_t>(-exponent - 1);
  std::copy_n("0.000", 5, out);
  put_sixteen(out + 2 + zeros, digits.data());
  return out + 2 + zeros + kept;
}

}  // namespace

std::size_t put_real(char* to, const Real6& real) {
  char* end = to;
  std::optional<Significant> digits;
  if (real[0] != 0) {
    const RealParts parts = real_parts(real);
    digits = significant_digits(parts.mantissa, parts.power);
  }
  if (digits) {
    if ((real[5] & kRealSignBit) != 0) *end++ = '-';
    return static_cast<std::size_t>(put_general(end, *digits) - to);
  }
  // 0, and the values the integers above do not hold: the library's.
  constexpr std::size_t kLibraryRoom = 32;
  end = std::to_chars(to, to + kLibraryRoom, decode_real(real), std::chars_format::general, kDigits).ptr;
  if (std::none_of(to, end, [](char c) { return c == '.' || c == 'e'; })) end = std::copy_n(".0", 2, end);
  return static_cast<std::size_t>(end - to);
}

void append_real(std::string& out, const Real6& real) {
  std::array<char, kLongestRealText + kRealTextSlack> text{};
  out.append(text.data(), put_real(text.data(), real));
}

}  // namespace quorc::dis
