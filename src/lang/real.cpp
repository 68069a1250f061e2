#include "lang/real.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quorc {

namespace {

constexpr int kMaxDecimalExponent = 63;
constexpr int kMantissaBits = kRealFractionBits + 1;  // with the implicit leading 1
constexpr int kMaxBiasedExponent = 255;

// An unsigned integer of any size, 32 bits a limb, lowest limb first. Only
// what an exact decimal-to-binary conversion needs.
struct BigUint {
  std::vector<std::uint32_t> limbs;
};

void trim(BigUint& n) {
  while (!n.limbs.empty() && n.limbs.back() == 0) n.limbs.pop_back();
}

bool is_zero(const BigUint& n) { return n.limbs.empty(); }

// n = n * factor + addend
void multiply_add(BigUint& n, std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::uint32_t& limb : n.limbs) {
    const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
    limb = static_cast<std::uint32_t>(product);
    carry = product >> 32u;
  }
  if (carry != 0) n.limbs.push_back(static_cast<std::uint32_t>(carry));
}

BigUint shifted_left(const BigUint& n, int bits) {
  BigUint result;
  if (is_zero(n)) return result;
  const auto limb_shift = static_cast<std::size_t>(bits / 32);
  const auto bit_shift = static_cast<unsigned>(bits % 32);
  result.limbs.assign(limb_shift, 0);
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : n.limbs) {
    result.limbs.push_back((limb << bit_shift) | carry);
    carry = bit_shift == 0 ? 0 : limb >> (32u - bit_shift);
  }
  result.limbs.push_back(carry);
  trim(result);
  return result;
}

int bit_length(const BigUint& n) {
  if (is_zero(n)) return 0;
  int bits = static_cast<int>(n.limbs.size() - 1) * 32;
  for (std::uint32_t top = n.limbs.back(); top != 0; top >>= 1u) ++bits;
  return bits;
}

int compare(const BigUint& a, const BigUint& b) {
  if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
  for (std::size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

// a -= b, for a >= b.
void subtract(BigUint& a, const BigUint& b) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.limbs.size(); ++i) {
    std::int64_t diff = static_cast<std::int64_t>(a.limbs[i]) - borrow;
    if (i < b.limbs.size()) diff -= b.limbs[i];
    borrow = diff < 0 ? 1 : 0;
    a.limbs[i] = static_cast<std::uint32_t>(diff + (borrow << 32));
  }
  trim(a);
}

// floor(numerator / denominator) for a quotient below 2^(bits), and the remainder.
std::uint64_t divide(BigUint numerator, const BigUint& denominator, int bits, BigUint& remainder) {
  std::uint64_t quotient = 0;
  for (int bit = bits - 1; bit >= 0; --bit) {
    const BigUint part = shifted_left(denominator, bit);
    if (compare(numerator, part) >= 0) {
      subtract(numerator, part);
      quotient |= std::uint64_t{1} << static_cast<unsigned>(bit);
    }
  }
  remainder = numerator;
  return quotient;
}

struct DecimalParts {
  std::string_view digits;    // integer and fraction digits, point removed
  int exponent = 0;           // value = digits * 10^exponent
};

// Splits "digits.digits[Eexponent]"; empty when the text has another form.
std::optional<DecimalParts> split_decimal(std::string_view text, std::string& digits) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || point == 0) return std::nullopt;
  const std::size_t e = text.find('E', point);
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + 1, e == std::string_view::npos ? e : e - point - 1);
  if (!std::all_of(whole.begin(), whole.end(), is_digit)) return std::nullopt;
  if (!std::all_of(fraction.begin(), fraction.end(), is_digit)) return std::nullopt;
  int exponent = 0;
  if (e != std::string_view::npos) {
    const std::string_view exponent_text = text.substr(e + 1);
    if (exponent_text.empty() || !std::all_of(exponent_text.begin(), exponent_text.end(), is_digit)) {
      return std::nullopt;
    }
    for (const char c : exponent_text) {
      exponent = exponent * 10 + (c - '0');
      if (exponent > kMaxDecimalExponent) return std::nullopt;
    }
  }
  digits = std::string(whole) + std::string(fraction);
  return DecimalParts{digits, exponent - static_cast<int>(fraction.size())};
}

// 10^power as a big number.
BigUint power_of_ten(int power) {
  BigUint n{{1}};
  for (int i = 0; i < power; ++i) multiply_add(n, 10, 0);
  return n;
}

// Packs a 40-bit mantissa (leading bit set) and a biased exponent.
Real6 pack_real(std::uint64_t mantissa, int biased_exponent) {
  const std::uint64_t fraction = mantissa & ((std::uint64_t{1} << kRealFractionBits) - 1);
  Real6 real{};
  real[0] = static_cast<std::uint8_t>(biased_exponent);
  for (std::size_t i = 0; i < 5; ++i) real[i + 1] = static_cast<std::uint8_t>(fraction >> (8 * i));
  return real;
}

}  // namespace

std::optional<Real6> encode_real(std::string_view literal) {
  std::string digit_text;
  const std::optional<DecimalParts> parts = split_decimal(literal, digit_text);
  if (!parts) return std::nullopt;

  BigUint numerator;
  for (const char c : parts->digits) multiply_add(numerator, 10, static_cast<std::uint32_t>(c - '0'));
  trim(numerator);
  if (is_zero(numerator)) return Real6{};
  BigUint denominator{{1}};
  if (parts->exponent >= 0) {
    for (int i = 0; i < parts->exponent; ++i) multiply_add(numerator, 10, 0);
  } else {
    denominator = power_of_ten(-parts->exponent);
  }

  // Scale by 2^shift so that the quotient has exactly 40 bits: the value is
  // then quotient * 2^-shift.
  int shift = kMantissaBits - (bit_length(numerator) - bit_length(denominator));
  BigUint remainder;
  std::uint64_t quotient = 0;
  for (;;) {
    const BigUint scaled_num = shift > 0 ? shifted_left(numerator, shift) : numerator;
    const BigUint scaled_den = shift < 0 ? shifted_left(denominator, -shift) : denominator;
    quotient = divide(scaled_num, scaled_den, kMantissaBits + 1, remainder);
    if (quotient >= (std::uint64_t{1} << kMantissaBits)) {
      --shift;
    } else if (quotient < (std::uint64_t{1} << (kMantissaBits - 1))) {
      ++shift;
    } else {
      // Round to nearest, ties to even.
      const BigUint twice_remainder = shifted_left(remainder, 1);
      const int half = compare(twice_remainder, scaled_den);
      if (half > 0 || (half == 0 && (quotient & 1u) != 0)) ++quotient;
      break;
    }
  }
  if (quotient == (std::uint64_t{1} << kMantissaBits)) {
    quotient >>= 1u;
    --shift;
  }
  const int biased_exponent = kRealExponentBias + (kMantissaBits - 1) - shift;
  if (biased_exponent > kMaxBiasedExponent) return std::nullopt;
  if (biased_exponent < 1) return Real6{};
  return pack_real(quotient, biased_exponent);
}

double decode_real(const Real6& real) {
  if (real[0] == 0) return 0.0;
  std::uint64_t fraction = 0;
  for (std::size_t i = 5; i > 0; --i) fraction = fraction << 8u | real[i];
  fraction &= (std::uint64_t{1} << kRealFractionBits) - 1;
  const double mantissa = static_cast<double>(fraction | std::uint64_t{1} << kRealFractionBits);
  const double magnitude = std::ldexp(mantissa, real[0] - kRealExponentBias - kRealFractionBits);
  return (real[5] & kRealSignBit) != 0 ? -magnitude : magnitude;
}

Real6 negate_real(Real6 value) {
  if (value[0] != 0) value[5] = static_cast<std::uint8_t>(value[5] ^ kRealSignBit);
  return value;
}

}  // namespace quorc
