#include "lang/real.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace quorc {

namespace {

constexpr int kMaxDecimalExponent = 63;
constexpr int kMantissaBits = kRealFractionBits + 1;  // with the implicit leading 1
constexpr int kMaxBiasedExponent = 255;

// Digits beyond this many after the first non-zero one only ever matter by
// not being all zero: every value halfway between two reals, and every limit
// of the range, is written exactly in fewer. So they are replaced by one
// non-zero digit, which rounds the same.
constexpr int kSignificantDigits = 200;
// A value whose first digit has a power of ten outside these is beyond the
// largest real (about 1.7E38) or rounds to 0 (the smallest is about 2.9E-39).
constexpr int kLargestLeadPower = 38;
constexpr int kSmallestLeadPower = -40;

// An unsigned integer of fixed width, 32 bits a limb, lowest limb first: wide
// enough for the digits kept, scaled by a power of ten or two as the
// conversion needs, so that no conversion allocates.
constexpr std::size_t kLimbs = 40;
struct FixedUint {
  std::array<std::uint32_t, kLimbs> limbs{};
  std::size_t used = 0;  // limbs from this one up are zero
};

// Drops the zero limbs at the top.
void trim(FixedUint& n) {
  while (n.used != 0 && n.limbs[n.used - 1] == 0) --n.used;
}

// n = n * factor + addend
void multiply_add(FixedUint& n, std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::size_t i = 0; i < n.used; ++i) {
    const std::uint64_t product = static_cast<std::uint64_t>(n.limbs[i]) * factor + carry;
    n.limbs[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32u;
  }
  if (carry != 0) n.limbs[n.used++] = static_cast<std::uint32_t>(carry);
}

// n = n * 2^bits
void shift_left(FixedUint& n, int bits) {
  if (n.used == 0 || bits == 0) return;
  const auto limb_shift = static_cast<std::size_t>(bits / 32);
  const auto bit_shift = static_cast<unsigned>(bits % 32);
  const std::size_t top = n.used + limb_shift;
  n.limbs[top] = 0;
  for (std::size_t i = n.used; i-- > 0;) {
    const std::uint32_t limb = n.limbs[i];
    if (bit_shift != 0) n.limbs[i + limb_shift + 1] |= limb >> (32u - bit_shift);
    n.limbs[i + limb_shift] = limb << bit_shift;
  }
  for (std::size_t i = 0; i < limb_shift; ++i) n.limbs[i] = 0;
  n.used = top + 1;
  trim(n);
}

// n = n / 2, dropping the low bit.
void halve(FixedUint& n) {
  for (std::size_t i = 0; i < n.used; ++i) {
    const std::uint32_t above = i + 1 < n.used ? n.limbs[i + 1] : 0;
    n.limbs[i] = (n.limbs[i] >> 1u) | (above << 31u);
  }
  trim(n);
}

// The number of bits up to the highest one set.
int bit_length(const FixedUint& n) {
  if (n.used == 0) return 0;
  int bits = static_cast<int>(n.used - 1) * 32;
  for (std::uint32_t top = n.limbs[n.used - 1]; top != 0; top >>= 1u) ++bits;
  return bits;
}

// -1, 0 or 1 as a is below, equal to or above b.
int compare(const FixedUint& a, const FixedUint& b) {
  if (a.used != b.used) return a.used < b.used ? -1 : 1;
  for (std::size_t i = a.used; i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

// a -= b, for a >= b.
void subtract(FixedUint& a, const FixedUint& b) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < a.used; ++i) {
    const std::uint64_t take = static_cast<std::uint64_t>(i < b.used ? b.limbs[i] : 0) + borrow;
    borrow = a.limbs[i] < take ? 1 : 0;
    a.limbs[i] = static_cast<std::uint32_t>((std::uint64_t{1} << 32u) * borrow + a.limbs[i] - take);
  }
  trim(a);
}

// floor(numerator / denominator) for a quotient below 2^(bits); the
// numerator becomes the remainder. The divisor is shifted once and then
// halved for each quotient bit.
std::uint64_t divide(FixedUint& numerator, const FixedUint& denominator, int bits) {
  FixedUint part = denominator;
  shift_left(part, bits - 1);
  std::uint64_t quotient = 0;
  for (int bit = bits - 1; bit >= 0; --bit) {
    if (compare(numerator, part) >= 0) {
      subtract(numerator, part);
      quotient |= std::uint64_t{1} << static_cast<unsigned>(bit);
    }
    halve(part);
  }
  return quotient;
}

// The digits of a literal without the point, the leading zeros and the
// trailing zeros: value = digits * 10^exponent.
struct DecimalParts {
  std::array<char, kSignificantDigits + 1> digits;  // only the first `count` are ever read
  int count = 0;
  int exponent = 0;
};

// True when every character is a decimal digit.
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes the significant digits of whole and fraction; past the first
// kSignificantDigits a non-zero rest becomes one digit 1.
void collect_digits(std::string_view whole, std::string_view fraction, DecimalParts& parts) {
  int seen = 0;          // significant digits seen, leading zeros not counted
  int last_nonzero = 0;  // count of kept digits up to the last non-zero one
  bool rest_nonzero = false;
  for (const std::string_view piece : {whole, fraction}) {
    const bool in_fraction = piece.data() == fraction.data();
    for (const char c : piece) {
      if (in_fraction) --parts.exponent;
      if (seen == 0 && c == '0') continue;
      ++seen;
      if (seen <= kSignificantDigits) {
        parts.digits[static_cast<std::size_t>(seen - 1)] = c;
        if (c != '0') last_nonzero = seen;
      } else if (c != '0') {
        rest_nonzero = true;
      }
    }
  }
  // The digits dropped at the end count as powers of ten.
  const int kept = std::min(seen, kSignificantDigits);
  parts.exponent += seen - kept;
  if (rest_nonzero) {
    parts.digits[kSignificantDigits] = '1';
    parts.count = kSignificantDigits + 1;
    parts.exponent -= 1;
    return;
  }
  parts.exponent += kept - last_nonzero;
  parts.count = last_nonzero;
}

// Splits "digits.digits[Eexponent]" into `parts`; false when the text has
// another form. The parts are filled in place: they are too big to copy for
// every literal.
bool split_decimal(std::string_view text, DecimalParts& parts) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || point == 0) return false;
  const std::size_t e = text.find('E', point);
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + 1, e == std::string_view::npos ? e : e - point - 1);
  if (!all_digits(whole) || !all_digits(fraction)) return false;
  int exponent = 0;
  if (e != std::string_view::npos) {
    const std::string_view exponent_text = text.substr(e + 1);
    if (exponent_text.empty() || !all_digits(exponent_text)) return false;
    for (const char c : exponent_text) {
      exponent = exponent * 10 + (c - '0');
      if (exponent > kMaxDecimalExponent) return false;
    }
  }
  parts.exponent = exponent;
  collect_digits(whole, fraction, parts);
  return true;
}

// Packs a 40-bit mantissa (leading bit set) and a biased exponent.
Real6 pack_real(std::uint64_t mantissa, int biased_exponent) {
  const std::uint64_t fraction = mantissa & ((std::uint64_t{1} << kRealFractionBits) - 1);
  Real6 real{};
  real[0] = static_cast<std::uint8_t>(biased_exponent);
  for (std::size_t i = 0; i < 5; ++i) real[i + 1] = static_cast<std::uint8_t>(fraction >> (8 * i));
  return real;
}

// The real of quotient * 2^-shift, for a rounded quotient of 40 bits or one
// that carried to 2^40; empty beyond the largest real.
std::optional<Real6> rounded_real(std::uint64_t quotient, int shift) {
  if (quotient == (std::uint64_t{1} << kMantissaBits)) {
    quotient >>= 1u;
    --shift;
  }
  const int biased_exponent = kRealExponentBias + (kMantissaBits - 1) - shift;
  if (biased_exponent > kMaxBiasedExponent) return std::nullopt;
  if (biased_exponent < 1) return Real6{};
  return pack_real(quotient, biased_exponent);
}

// Rounds numerator / denominator, both non-zero, to the nearest 6-byte real
// (ties to even); empty beyond the largest.
std::optional<Real6> round_quotient(const FixedUint& numerator, const FixedUint& denominator) {
  // Scale by 2^shift so that the quotient has exactly 40 bits: the value is
  // then quotient * 2^-shift.
  int shift = kMantissaBits - (bit_length(numerator) - bit_length(denominator));
  std::uint64_t quotient = 0;
  for (;;) {
    FixedUint remainder = numerator;
    FixedUint scaled_den = denominator;
    shift_left(shift > 0 ? remainder : scaled_den, shift > 0 ? shift : -shift);
    quotient = divide(remainder, scaled_den, kMantissaBits + 1);
    if (quotient >= (std::uint64_t{1} << kMantissaBits)) {
      --shift;
    } else if (quotient < (std::uint64_t{1} << (kMantissaBits - 1))) {
      ++shift;
    } else {
      // Round to nearest, ties to even.
      shift_left(remainder, 1);
      const int half = compare(remainder, scaled_den);
      if (half > 0 || (half == 0 && (quotient & 1u) != 0)) ++quotient;
      break;
    }
  }
  return rounded_real(quotient, shift);
}

// Literals of up to 15 digits and a power of ten of at most 22, by far the
// most common, through the double nearest their value: that is one correctly
// rounded operation on exact doubles away, and rounding it again to 40 bits
// gives what rounding the exact value does unless it lies just halfway
// between two reals. Empty when the literal is not of that kind or the
// double is such a halfway value.
std::optional<Real6> round_through_double(const DecimalParts& parts) {
  constexpr int kExactDigits = 15;
  constexpr int kExactPowerOfTen = 22;
  constexpr int kDoubleBits = 53;
  constexpr int kDroppedBits = kDoubleBits - kMantissaBits;
  if (parts.count > kExactDigits || parts.exponent > kExactPowerOfTen || parts.exponent < -kExactPowerOfTen) {
    return std::nullopt;
  }
  std::uint64_t digits = 0;
  for (int i = 0; i < parts.count; ++i) {
    digits = digits * 10 + static_cast<std::uint64_t>(parts.digits[static_cast<std::size_t>(i)] - '0');
  }
  // Every power of ten up to 10^22 is a double exactly.
  constexpr std::array<double, kExactPowerOfTen + 1> kPowersOfTen = [] {
    std::array<double, kExactPowerOfTen + 1> powers{};
    double power = 1.0;
    for (double& entry : powers) {
      entry = power;
      power *= 10.0;
    }
    return powers;
  }();
  const double power = kPowersOfTen[static_cast<std::size_t>(std::abs(parts.exponent))];
  const auto whole = static_cast<double>(digits);
  const double value = parts.exponent < 0 ? whole / power : whole * power;
  // The value is a positive normal double (at least 10^-22): its 53-bit
  // significand and its exponent, as frexp gives them, read from its fields.
  constexpr int kStoredBits = kDoubleBits - 1;
  const auto fields = std::bit_cast<std::uint64_t>(value);
  const int exponent = static_cast<int>(fields >> kStoredBits) - 1022;
  const std::uint64_t bits = (fields & ((std::uint64_t{1} << kStoredBits) - 1)) | (std::uint64_t{1} << kStoredBits);
  const std::uint64_t half = std::uint64_t{1} << (kDroppedBits - 1);
  const std::uint64_t dropped = bits & ((half << 1u) - 1);
  if (dropped == half) return std::nullopt;
  const std::uint64_t quotient = (bits >> kDroppedBits) + (dropped > half ? 1 : 0);
  return rounded_real(quotient, kMantissaBits - exponent);
}

}  // namespace

std::optional<Real6> encode_real(std::string_view literal) {
  DecimalParts parts;
  if (!split_decimal(literal, parts)) return std::nullopt;
  if (parts.count == 0) return Real6{};
  const int lead_power = parts.exponent + parts.count - 1;
  if (lead_power > kLargestLeadPower) return std::nullopt;
  if (lead_power < kSmallestLeadPower) return Real6{};
  // Beyond the largest real the exact way answers the same: it is only taken once more.
  if (const std::optional<Real6> quick = round_through_double(parts)) return quick;
  FixedUint numerator;
  for (int i = 0; i < parts.count; ++i) {
    multiply_add(numerator, 10, static_cast<std::uint32_t>(parts.digits[static_cast<std::size_t>(i)] - '0'));
  }
  FixedUint denominator;
  denominator.limbs[0] = 1;
  denominator.used = 1;
  for (int i = 0; i < parts.exponent; ++i) multiply_add(numerator, 10, 0);
  for (int i = 0; i < -parts.exponent; ++i) multiply_add(denominator, 10, 0);
  return round_quotient(numerator, denominator);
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
