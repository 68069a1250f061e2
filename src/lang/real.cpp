#include "lang/real.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lang/vector_unit.hpp"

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

// The word of a real of a biased exponent and the 39 fraction bits at the
// bottom of `mantissa` (what stands above them, as the leading bit of a
// 40-bit mantissa, is dropped).
std::uint64_t real_word(std::uint64_t mantissa, std::uint64_t biased_exponent) {
  const std::uint64_t fraction = mantissa & ((std::uint64_t{1} << kRealFractionBits) - 1);
  return fraction << 8u | biased_exponent;
}

// Packs a 40-bit mantissa (leading bit set) and a biased exponent.
Real6 pack_real(std::uint64_t mantissa, int biased_exponent) {
  return real_of_word(real_word(mantissa, static_cast<std::uint64_t>(biased_exponent)));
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

// An unsigned integer of 128 bits, as two halves.
struct Wide {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

// The full product of two 64-bit integers, from their 32-bit halves.
Wide multiply_wide(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kHalf = 0xFFFFFFFFu;
  const std::uint64_t low_low = (a & kHalf) * (b & kHalf);
  const std::uint64_t high_low = (a >> 32u) * (b & kHalf);
  const std::uint64_t low_high = (a & kHalf) * (b >> 32u);
  const std::uint64_t high_high = (a >> 32u) * (b >> 32u);
  const std::uint64_t middle = (low_low >> 32u) + (high_low & kHalf) + (low_high & kHalf);
  return {high_high + (high_low >> 32u) + (low_high >> 32u) + (middle >> 32u), (middle << 32u) | (low_low & kHalf)};
}

// n * 2^bits, for a result below 2^128.
Wide shift_wide(std::uint64_t n, int bits) {
  if (bits == 0) return {0, n};
  if (bits >= 64) return {n << static_cast<unsigned>(bits - 64), 0};
  return {n >> static_cast<unsigned>(64 - bits), n << static_cast<unsigned>(bits)};
}

// floor(n / 2^bits) for 0 <= bits < 128, cut to 64 bits.
std::uint64_t bits_from(const Wide& n, int bits) {
  if (bits >= 64) return n.high >> static_cast<unsigned>(bits - 64);
  if (bits == 0) return n.low;
  return (n.low >> static_cast<unsigned>(bits)) | (n.high << static_cast<unsigned>(64 - bits));
}

// True when one of the lowest `bits` bits of n is set.
bool any_bit_below(const Wide& n, int bits) {
  const auto set_in = [](std::uint64_t half, int count) {
    return count >= 64 ? half != 0 : (half & ((std::uint64_t{1} << static_cast<unsigned>(count)) - 1)) != 0;
  };
  if (bits <= 0) return false;
  if (bits <= 64) return set_in(n.low, bits);
  return n.low != 0 || set_in(n.high, bits - 64);
}

// floor((high * 2^64 + low) / divisor) for high < divisor, so that it fits
// in 64 bits, with the remainder: long division in two 32-bit digits on the
// divisor shifted up to its top bit, each digit estimated from the top half of
// the divisor and corrected down.
std::uint64_t divide_wide(Wide n, std::uint64_t divisor, std::uint64_t& remainder) {
  constexpr std::uint64_t kHalf = 0xFFFFFFFFu;
  const int norm = std::countl_zero(divisor);
  divisor <<= static_cast<unsigned>(norm);
  const Wide top = {norm == 0 ? n.high : (n.high << static_cast<unsigned>(norm)) | (n.low >> static_cast<unsigned>(64 - norm)),
                    n.low << static_cast<unsigned>(norm)};
  const std::uint64_t divisor_high = divisor >> 32u;
  const std::uint64_t divisor_low = divisor & kHalf;
  const auto digit = [&](std::uint64_t partial, std::uint64_t next) {
    std::uint64_t q = partial / divisor_high;
    std::uint64_t rest = partial - q * divisor_high;
    while ((q >> 32u) != 0 || q * divisor_low > ((rest << 32u) | next)) {
      --q;
      rest += divisor_high;
      if ((rest >> 32u) != 0) break;
    }
    return q;
  };
  const std::uint64_t q1 = digit(top.high, top.low >> 32u);
  const std::uint64_t middle = ((top.high << 32u) | (top.low >> 32u)) - q1 * divisor;
  const std::uint64_t q0 = digit(middle, top.low & kHalf);
  remainder = (((middle << 32u) | (top.low & kHalf)) - q0 * divisor) >> static_cast<unsigned>(norm);
  return (q1 << 32u) | q0;
}

// A rounded value, mantissa * 2^-shift, with a mantissa of 40 bits, or
// 2^40 after a carry, or 0 for the value 0: what rounded_real packs. Kept
// apart from the packed real so that the fast way hands on two registers.
struct Rounded {
  std::uint64_t mantissa = 0;
  int shift = 0;
};

// (n + a fraction, non-zero when `inexact`) * 2^power, n non-zero, rounded
// to 40 bits, ties to even.
Rounded round_wide(const Wide& n, bool inexact, int power) {
  const int length = n.high != 0 ? 128 - std::countl_zero(n.high) : 64 - std::countl_zero(n.low);
  const int dropped = length - kMantissaBits;
  if (dropped <= 0) return {n.low << static_cast<unsigned>(-dropped), -dropped - power};
  std::uint64_t top = bits_from(n, dropped);
  const bool above_half = (bits_from(n, dropped - 1) & 1u) != 0;
  if (above_half && (inexact || any_bit_below(n, dropped - 1) || (top & 1u) != 0)) ++top;
  return {top, -dropped - power};
}

// The literals of this many significant digits at most, with a power of ten
// of at most this size either way, take the fast way: 5^27 < 2^63.
constexpr int kShortDigits = 19;
constexpr int kShortPowerOfTen = 27;

constexpr auto kPowersOfFive = powers_of<std::uint64_t, kShortPowerOfTen + 1>(5);

// The digits of a literal are read eight characters at a time, as the bytes
// of one 64-bit word with the first character in the lowest byte.
constexpr std::size_t kWordChars = 8;
constexpr std::uint64_t kEveryByte = 0x0101010101010101u;  // times a byte: that byte in each

// 10^0 to 10^19, all that fit in 64 bits.
constexpr auto kPowersOfTen = powers_of<std::uint64_t, 20>(10);

// `count` bytes (at most 8) from `at` as a word, the first the lowest.
template <std::size_t count>
std::uint64_t load_bytes(const void* at) {
  std::array<unsigned char, count> bytes{};
  std::memcpy(bytes.data(), at, count);
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (count == sizeof(std::uint64_t)) return std::bit_cast<std::uint64_t>(bytes);
    if constexpr (count == sizeof(std::uint32_t)) return std::bit_cast<std::uint32_t>(bytes);
    if constexpr (count == sizeof(std::uint16_t)) return std::bit_cast<std::uint16_t>(bytes);
  }
  std::uint64_t word = 0;
  for (std::size_t i = count; i-- > 0;) word = word << 8u | bytes[i];
  return word;
}

// The `left` characters (fewer than eight) from `at` as a word, in pieces
// of four, two and one, with zero bytes above them.
[[gnu::noinline]] std::uint64_t few_chars(const char* at, std::size_t left) {
  std::uint64_t word = 0;
  std::size_t taken = 0;
  if ((left & 4u) != 0) {
    word = load_bytes<4>(at);
    taken = 4;
  }
  if ((left & 2u) != 0) {
    word |= load_bytes<2>(at + taken) << (8 * taken);
    taken += 2;
  }
  if ((left & 1u) != 0) word |= load_bytes<1>(at + taken) << (8 * taken);
  return word;
}

// The eight characters of the text from `at` on as a word, with zero bytes
// for those past its end (a zero is no digit, so a run of digits stops at
// the end as it does at any other character). Never reads outside the text.
std::uint64_t eight_chars(std::string_view text, std::size_t at) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  if (at + kWordChars <= size) return load_bytes<kWordChars>(data + at);
  if (at >= size) return 0;
  const std::size_t left = size - at;  // 1 to 7
  if (size >= kWordChars) return load_bytes<kWordChars>(data + size - kWordChars) >> (8 * (kWordChars - left));
  return few_chars(data + at, left);
}

// How many of the characters of the word, from the first, are digits (0 to
// 8). A byte below 0x30 less 0x30, and one above 0x39 plus 0x46, has its top
// bit set, and one of the two has for every byte that is no digit (the first
// for those of 0xB0 up, the second for the rest). The subtraction may borrow
// and the addition carry out of a byte that is no digit, but only into later
// bytes, which the first non-digit hides.
std::size_t digit_run(std::uint64_t chars) {
  const std::uint64_t other = ((chars - '0' * kEveryByte) | (chars + (0x80 - ':') * kEveryByte)) & (0x80 * kEveryByte);
  return static_cast<std::size_t>(std::countr_zero(other)) / 8;  // 64 / 8 when all are digits
}

// The number the first `count` characters of the word write, for digits
// that many (0 to 8): their digit values moved to the top bytes, so that
// those below stand for leading zeros (the move in two steps, as one of 64
// bits is not defined), and then added up in pairs, fours and the eight with
// multiplications that hold each sum in its own field.
std::uint64_t digits_value(std::uint64_t chars, std::size_t count) {
  const std::size_t half_move = 4 * (kWordChars - count);
  std::uint64_t values = ((chars - '0' * kEveryByte) << half_move) << half_move;
  values = values * 10 + (values >> 8u);  // each pair in the low byte of its two
  constexpr std::uint64_t kPairs = 0x000000FF000000FFu;
  constexpr std::uint64_t kHundredsAndMillions = 100 + (std::uint64_t{1'000'000} << 32u);
  constexpr std::uint64_t kOnesAndTenThousands = 1 + (std::uint64_t{10'000} << 32u);
  return ((values & kPairs) * kHundredsAndMillions + ((values >> 16u) & kPairs) * kOnesAndTenThousands) >> 32u;
}

// The significant digits of a literal whose digits end at `end`: those from
// the first that is not 0 on.
int significant_digits(std::string_view text, std::size_t end) {
  const std::size_t first = text.find_first_not_of("0.");
  if (first == std::string_view::npos || first >= end) return 0;
  const bool point_after = text.find('.') > first;
  return static_cast<int>(end - first) - (point_after ? 1 : 0);
}

// The fast way for a decimal whose significant digits fit in 64 bits and
// whose power of ten is small: digits * 10^k is digits * 5^k * 2^k, and
// digits * 5^k an exact 128-bit product; digits * 10^-k is the quotient of
// digits * 2^s by 5^k, with enough bits for the rounding and the remainder
// telling whether anything lies below them. Empty for other decimals and
// for values near the largest real, which the exact way decides.
std::optional<Rounded> round_short_decimal(const RealDigits& decimal) {
  if (decimal.digits == 0) return Rounded{};
  const int power = decimal.exponent;
  if (power >= 0) {
    // Below 10^38, well inside the range.
    if (power > kShortPowerOfTen || decimal.length + power > kLargestLeadPower) return std::nullopt;
    return round_wide(multiply_wide(decimal.digits, kPowersOfFive[static_cast<std::size_t>(power)]), false, power);
  }
  if (-power > kShortPowerOfTen) return std::nullopt;
  const std::uint64_t divisor = kPowersOfFive[static_cast<std::size_t>(-power)];
  // A quotient of at least 42 bits: the 40 kept and the rounding bit lie in
  // it, so the remainder only tells whether anything lies below them.
  const int width = static_cast<int>(std::bit_width(divisor)) - static_cast<int>(std::bit_width(decimal.digits));
  const int shift = std::max(0, kMantissaBits + 2 + width);
  const Wide numerator = shift_wide(decimal.digits, shift);
  std::uint64_t remainder = 0;
  std::uint64_t quotient = 0;
  if (numerator.high == 0) {
    quotient = numerator.low / divisor;
    remainder = numerator.low % divisor;
  } else {
    quotient = divide_wide(numerator, divisor, remainder);
  }
  return round_wide({0, quotient}, remainder != 0, power - shift);
}

// The readers below answer a text of another form with this length, so
// that their answer is plain digits, which come back in two registers.
constexpr int kNotALiteral = -1;
constexpr RealDigits kNoDigits{0, kNotALiteral, 0};

// Any literal, in one pass over the characters, eight at a time: each round
// reads a run of digits into the number of its part and looks at the
// character after it. Kept out of line: the short way takes nearly all.
[[gnu::noinline]] RealDigits read_any_real_digits(std::string_view literal) {
  enum class Part : std::uint8_t { whole, fraction, exponent };
  Part part = Part::whole;
  RealDigits real;
  std::uint64_t number = 0;  // the digits, then those of the exponent
  std::size_t point = 0;
  std::size_t end = 0;  // of the digits
  std::size_t at = 0;
  for (;;) {
    const std::uint64_t chars = eight_chars(literal, at);
    const std::size_t count = digit_run(chars);
    number = number * kPowersOfTen[count] + digits_value(chars, count);
    at += count;
    if (count == kWordChars) {
      // An exponent beyond the limit stays beyond it, however long.
      if (part == Part::exponent) number = std::min<std::uint64_t>(number, kMaxDecimalExponent + 1);
      continue;
    }
    // The character after the run; 0 past the end of the text.
    const auto next = static_cast<char>(chars >> (8 * count));
    if (part == Part::whole) {
      if (at == 0 || next != '.') return kNoDigits;
      point = at++;
      part = Part::fraction;
    } else if (part == Part::fraction) {
      end = at;
      real.digits = number;
      if (at == literal.size()) break;
      if (next != 'E') return kNoDigits;
      number = 0;
      ++at;
      part = Part::exponent;
    } else {
      if (at != literal.size() || at == end + 1 || number > kMaxDecimalExponent) return kNoDigits;
      real.exponent = static_cast<int>(number);
      break;
    }
  }
  const std::size_t written = end - 1;
  real.length = written > kShortDigits ? significant_digits(literal, end) : static_cast<int>(written);
  real.exponent -= static_cast<int>(end - point - 1);
  return real;
}

// Literals of up to 16 characters, nearly all, take this way: their
// characters as two words, with the point taken out, so that the digits
// before and after it are one run of at most 15; an exponent of one or two
// digits is read on. Any other literal goes the general way.
constexpr std::size_t kShortLiteral = 2 * kWordChars;
RealDigits read_short_real_digits(std::string_view literal) {
  const std::size_t size = literal.size();
  const char* const data = literal.data();
  std::uint64_t low = 0;   // the first eight characters
  std::uint64_t high = 0;  // the next eight
  if (size >= kWordChars) {
    low = load_bytes<kWordChars>(data);
    if (size > kWordChars) high = load_bytes<kWordChars>(data + size - kWordChars) >> (8 * (kShortLiteral - size));
  } else {
    low = few_chars(data, size);
  }
  const std::size_t point = digit_run(low);
  if (point == kWordChars) return read_any_real_digits(literal);
  if (point == 0 || static_cast<char>(low >> (8 * point)) != '.') return kNoDigits;
  const std::uint64_t before = (std::uint64_t{1} << (8 * point)) - 1;
  const std::uint64_t first = (low & before) | ((low >> 8u) & ~before) | (high << (8 * (kWordChars - 1)));
  const std::uint64_t second = high >> 8u;
  std::size_t count = digit_run(first);
  std::uint64_t digits = digits_value(first, count);
  if (count == kWordChars) {
    const std::size_t more = digit_run(second);
    digits = digits * kPowersOfTen[more] + digits_value(second, more);
    count += more;
  }
  RealDigits real{digits, static_cast<int>(count), static_cast<int>(point) - static_cast<int>(count)};
  const std::size_t end = count + 1;  // of the digits, the point counted
  if (end == size) return real;
  if (literal[end] != 'E' || end + 1 == size) return kNoDigits;
  if (end + 3 < size) return read_any_real_digits(literal);
  const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
  unsigned exponent = digit(literal[end + 1]);
  if (exponent > 9) return kNoDigits;
  if (end + 3 == size) {
    const unsigned last = digit(literal[end + 2]);
    if (last > 9) return kNoDigits;
    exponent = exponent * 10 + last;
  }
  if (exponent > kMaxDecimalExponent) return kNoDigits;
  real.exponent += static_cast<int>(exponent);
  return real;
}

// The literals whose digits and power of ten are both doubles exactly:
// 2^53 and 10^22 = 5^22 * 2^22 with 5^22 < 2^53.
constexpr std::uint64_t kDoubleDigits = std::uint64_t{1} << 53u;
constexpr int kDoublePowerOfTen = 22;
constexpr int kDoubleFractionBits = 52;
constexpr int kDoubleExponentBias = 1023;
// The bits a double carries below the 40 of a real, and their pattern when
// the double lies halfway between two reals.
constexpr int kBelowRealBits = kDoubleFractionBits + 1 - kMantissaBits;
constexpr std::uint64_t kHalfwayBelow = std::uint64_t{1} << (kBelowRealBits - 1);
// Every operation on doubles rounds once to a double, with no wider
// intermediate, which the proof below needs.
static_assert(FLT_EVAL_METHOD == 0 && std::numeric_limits<double>::is_iec559);

constexpr auto kDoublePowersOfTen = powers_of<double, kDoublePowerOfTen + 1>(10.0);

// What the fast ways give for a value they leave to the exact way: no
// real's word.
constexpr std::uint64_t kUndecided = kNoRealWord;

// The quickest way, for digits up to 2^53 and a power of ten up to 22 either
// way: both are doubles exactly, so one multiplication or division gives d,
// the double nearest to the value x (an IEEE operation rounds its exact
// result once; x lies far inside the range of normal doubles). Rounding d to
// 40 bits then gives what rounding x would unless d is a midpoint between two
// 40-bit values, whose 53-bit significand ends in 1 and twelve 0s: undecided
// then. Why: every midpoint m has 41 significant bits, so m is a double, and
// rounding to the nearest double is monotonic and keeps doubles, so x < m
// gives d <= m, x > m gives d >= m and x = m gives d = m. With d no midpoint,
// d lies strictly on the side of x of every midpoint, so x and d share one
// interval between neighbouring midpoints, in which every value rounds to the
// same 40-bit value. Nor does the rounding of d meet a tie, so ties to even
// hold too.
//
// The rounding works on the double's bits as they stand: adding half of the
// lowest real bit and dropping the bits below it rounds the significand, and
// a carry out of it goes on into the exponent field, as it must. What is
// left is the double's biased exponent over the real's 39 fraction bits,
// which give the real's word.
std::uint64_t real_word_by_double(const RealDigits& decimal) {
  const int power = decimal.exponent;
  if (decimal.digits > kDoubleDigits || power > kDoublePowerOfTen || power < -kDoublePowerOfTen) return kUndecided;
  if (decimal.digits == 0) return 0;
  const auto digits = static_cast<double>(decimal.digits);
  const double value = power >= 0 ? digits * kDoublePowersOfTen[static_cast<std::size_t>(power)]
                                  : digits / kDoublePowersOfTen[static_cast<std::size_t>(-power)];
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if ((bits & ((kHalfwayBelow << 1u) - 1)) == kHalfwayBelow) return kUndecided;
  const std::uint64_t rounded = (bits + kHalfwayBelow) >> kBelowRealBits;
  return real_word(rounded, (rounded >> kRealFractionBits) - kDoubleExponentBias + kRealExponentBias);
}
// No value of that way leaves the range of the reals: 2^53 * 10^22 is below
// the largest, (2 - 2^-39) * 2^126, and 10^-22 far above the smallest, 2^-128.
static_assert(static_cast<double>(kDoubleDigits) * 1e22 < 0x1.fffffffffep126 && 1e-22 > 0x1p-128);

// The real of a value the fast way rounded.
std::optional<Real6> real_of(const Rounded& rounded) {
  if (rounded.mantissa == 0) return Real6{};
  return rounded_real(rounded.mantissa, rounded.shift);
}

// The fast way by 128-bit integers, for what the double way leaves to it.
// Out of line: it is rarely needed.
[[gnu::noinline]] std::uint64_t real_word_by_short_decimal(const RealDigits& decimal) {
  const std::optional<Rounded> rounded = round_short_decimal(decimal);
  if (!rounded) return kUndecided;
  const std::optional<Real6> real = real_of(*rounded);
  return real ? word_of_real(*real) : kUndecided;
}

// The fast ways in turn.
std::uint64_t quick_real_word(const RealDigits& decimal) {
  const std::uint64_t word = real_word_by_double(decimal);
  return word != kUndecided ? word : real_word_by_short_decimal(decimal);
}

// The 39 fraction bits of a real, sign bit cleared.
std::uint64_t real_fraction(const Real6& real) {
  const std::uint64_t fraction = load_bytes<4>(real.data() + 1) | std::uint64_t{real[5]} << 32u;
  return fraction & ((std::uint64_t{1} << kRealFractionBits) - 1);
}

// A positive decimal: its significant digits, the last one not 0 (or the
// single digit 0), and the power of ten of the last one.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

// Moves the trailing zeros of the digits into the exponent.
void drop_trailing_zeros(DecimalDigits& decimal) {
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
    decimal.digits.pop_back();
    ++decimal.exponent;
  }
}

// Nine decimal digits a limb.
constexpr std::uint32_t kDecimalLimb = 1'000'000'000;

// A number in decimal limbs, lowest first, times a factor of at most 2^32.
void multiply_decimal(std::vector<std::uint32_t>& limbs, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : limbs) {
    const std::uint64_t product = limb * factor + carry;
    limb = static_cast<std::uint32_t>(product % kDecimalLimb);
    carry = product / kDecimalLimb;
  }
  for (; carry != 0; carry /= kDecimalLimb) limbs.push_back(static_cast<std::uint32_t>(carry % kDecimalLimb));
}

// The exact decimal of mantissa * 2^power, for a mantissa below 10^18: the
// mantissa times 2^power, or times 5^-power and then 10^power.
DecimalDigits exact_decimal(std::uint64_t mantissa, int power) {
  std::vector<std::uint32_t> limbs = {static_cast<std::uint32_t>(mantissa % kDecimalLimb),
                                      static_cast<std::uint32_t>(mantissa / kDecimalLimb)};
  // 2^32 and 5^13 are the largest powers of each that fit the factor.
  const int step = power < 0 ? 13 : 32;
  for (int left = std::abs(power); left > 0; left -= step) {
    std::uint64_t factor = 1;
    for (int i = 0; i < std::min(left, step); ++i) factor *= power < 0 ? 5 : 2;
    multiply_decimal(limbs, factor);
  }
  DecimalDigits decimal{std::string(9 * limbs.size(), '0'), std::min(power, 0)};
  char* at = decimal.digits.data() + decimal.digits.size();
  for (std::uint32_t limb : limbs) {
    for (int i = 0; i < 9; ++i, limb /= 10) *--at = static_cast<char>('0' + limb % 10);
  }
  decimal.digits.erase(0, std::min(decimal.digits.find_first_not_of('0'), decimal.digits.size() - 1));
  drop_trailing_zeros(decimal);
  return decimal;
}

// The decimal cut to its first `count` digits: rounded toward zero, or away
// from it by one unit of the last digit kept.
DecimalDigits cut_decimal(const DecimalDigits& exact, std::size_t count, bool up) {
  DecimalDigits cut{exact.digits.substr(0, count), exact.exponent + static_cast<int>(exact.digits.size() - count)};
  std::size_t at = count;
  for (; up && at > 0 && cut.digits[at - 1] == '9'; --at) cut.digits[at - 1] = '0';
  if (up && at == 0) cut.digits.insert(0, 1, '1');
  if (up && at != 0) ++cut.digits[at - 1];
  drop_trailing_zeros(cut);
  return cut;
}

// The length of plain_literal(digits, exponent) for `count` digits.
std::size_t plain_length(std::size_t count, int exponent) {
  if (exponent >= 0) return count + static_cast<std::size_t>(exponent) + 1;
  const auto places = static_cast<std::size_t>(-exponent);
  return places < count ? count + 1 : places + 2;
}

// digits * 10^exponent with a point and no exponent part: "125.", "1.25",
// "0.0125".
std::string plain_literal(std::string_view digits, int exponent) {
  std::string text(digits);
  if (exponent >= 0) return text.append(static_cast<std::size_t>(exponent), '0') + '.';
  const auto places = static_cast<std::size_t>(-exponent);
  if (text.size() <= places) text.insert(0, places - text.size() + 1, '0');
  return text.insert(text.size() - places, 1, '.');
}

// The shortest literal of the decimal: plain, or with an exponent part (which
// cannot be negative): "1.5E3" first among those, plain on a tie.
std::string literal_text(const DecimalDigits& decimal) {
  const std::size_t count = decimal.digits.size();
  const int lead = decimal.exponent + static_cast<int>(count) - 1;
  // The exponents considered are 0 to 63: one or two digits.
  const auto length = [&](int exponent) {
    return plain_length(count, decimal.exponent - exponent) + 1 + (exponent < 10 ? 1u : 2u);
  };
  std::size_t best_length = plain_length(count, decimal.exponent);
  int best = -1;  // no exponent part
  const auto consider = [&](int exponent) {
    if (length(exponent) < best_length) {
      best_length = length(exponent);
      best = exponent;
    }
  };
  if (lead >= 0 && lead <= kMaxDecimalExponent) consider(lead);
  for (int exponent = 0; exponent < std::min(lead, kMaxDecimalExponent + 1); ++exponent) consider(exponent);
  if (best < 0) return plain_literal(decimal.digits, decimal.exponent);
  return plain_literal(decimal.digits, decimal.exponent - best) + 'E' + std::to_string(best);
}

// What encode_real gives for the literal of the decimal, without writing
// it when the fast way takes it.
std::optional<Real6> real_of_decimal(const DecimalDigits& decimal) {
  if (decimal.digits.size() <= kShortDigits) {
    const RealDigits digits{std::stoull(decimal.digits), static_cast<int>(decimal.digits.size()), decimal.exponent};
    if (const std::uint64_t word = quick_real_word(digits); word != kUndecided) return real_of_word(word);
  }
  return encode_real_exact(plain_literal(decimal.digits, decimal.exponent));
}

// A decimal of at most 19 digits as a number: value * 10^exponent.
struct ShortDecimal {
  std::uint64_t value = 0;
  int exponent = 0;
};

// The same decimal with the zeros that end its digits moved into the
// exponent, as drop_trailing_zeros moves them; a value of 0 stays.
ShortDecimal without_trailing_zeros(ShortDecimal decimal) {
  while (decimal.value != 0 && decimal.value % 10 == 0) {
    decimal.value /= 10;
    ++decimal.exponent;
  }
  return decimal;
}

// The decimal's digits as text.
DecimalDigits decimal_digits(const ShortDecimal& decimal) { return {std::to_string(decimal.value), decimal.exponent}; }

// real_of_decimal of the same decimal, of at most `count` digits, without
// its text unless the exact way needs it.
std::optional<Real6> real_of_short_decimal(const ShortDecimal& decimal, int count) {
  if (const std::uint64_t word = quick_real_word({decimal.value, count, decimal.exponent}); word != kUndecided) {
    return real_of_word(word);
  }
  return real_of_decimal(decimal_digits(decimal));
}


// The shortest literal by integers alone. The literals that convert back to
// a real v = m * 2^e are those of the values between the midpoints to its
// neighbours, 2^(e-1) either side (2^(e-2) below at a power of two, whose
// lower neighbour is of the exponent below), the midpoints themselves
// included when m is even (ties go to the even mantissa). This holds at the
// ends of the range too: the smallest real's lower midpoint is where values
// start to round to 0, and the largest real's mantissa is odd, so that its
// upper midpoint, which rounds beyond it, is left out.
//
// Worked out at a scale 10^p with 10^p no more than the narrower half
// interval, which therefore holds a multiple of 10^p: v / 10^p as an integer
// `digits` and what lies below it, and the least and the most integers c
// with c * 10^p in the interval. Each digit taken off the end divides all
// three by ten (the least rounded up), while the least stays no more than
// the most: then some literal of that many digits converts.

__extension__ using Uint128 = unsigned __int128;

// Powers of five up to that of the smallest real's scale, 5^51 < 2^119; up
// to 5^9, a 42-bit number times one fits in 64 bits.
constexpr int kLargestScaleFive = 51;
constexpr int kSmallScaleFive = 9;
constexpr auto kWideFives = powers_of<Uint128, kLargestScaleFive + 1>(5);

// floor(e * log10(2)), exact for |e| <= 2620.
constexpr int floor_log10_pow2(int e) { return (e * 315653) >> 20; }

// What lies below an integer part: nothing, less than half a unit, half,
// more.
enum class Below : std::uint8_t { nothing, less_than_half, half, more_than_half };

// Worked out without a branch: which it is changes from one value to the next.
template <typename Number>
Below below_of(Number rest, Number unit) {
  static_assert(static_cast<int>(Below::less_than_half) == 1 && static_cast<int>(Below::more_than_half) == 3);
  const Number twice = rest * 2;
  return static_cast<Below>(int{rest != 0} + int{twice >= unit} + int{twice > unit});
}

// v / 10^p and the literals of that scale that convert back to v.
struct ScaledValue {
  std::uint64_t digits = 0;  // floor(v / 10^p)
  Below below = Below::nothing;
  std::uint64_t least = 0;  // the least c with c * 10^p in the interval
  std::uint64_t most = 0;   // the most
  int power = 0;            // p
};

// The integers of the interval from v = (digits * unit + rest) / unit, for
// a half interval of `lower` below and `upper` above it (in the same units),
// the ends included when `closed`; `quotient` divides by the unit.
template <typename Number, typename Quotient>
void fill_interval(ScaledValue& scaled, Number rest, Number unit, Number lower, Number upper, bool closed,
                   Quotient quotient) {
  const Number open = closed ? 0 : 1;
  scaled.below = below_of(rest, unit);
  // The most c with c * unit <= (or <) digits * unit + rest + upper.
  scaled.most = scaled.digits + quotient(rest + upper - open);
  // The least c with c * unit >= (or >) digits * unit + rest - lower: the
  // floor of (that value + unit - closed) / unit.
  const Number lifted = rest + unit - (1 - open);
  scaled.least = lifted >= lower ? scaled.digits + quotient(lifted - lower)
                                 : scaled.digits - quotient(lower - lifted + unit - 1);
}

// v = 4m * 2^unit_power at the scale 10^p, p = floor(unit_power * log10 2),
// with the half intervals 2 units above and 2 (or 1) below.
ScaledValue scale_value(std::uint64_t mantissa, int unit_power, bool narrow_below, bool closed) {
  const std::uint64_t units = mantissa * 4;
  ScaledValue scaled;
  scaled.power = floor_log10_pow2(unit_power);
  if (unit_power >= 0) {
    // v / 10^p = 4m * 2^s / 5^p with 2^s, s = unit_power - p, from 5^p up
    // to 10 * 5^p: the rest and the half intervals are below 2^63.
    const int shift = unit_power - scaled.power;
    const std::uint64_t five = kPowersOfFive[static_cast<std::size_t>(scaled.power)];
    const Uint128 value = Uint128{units} << static_cast<unsigned>(shift);
    // A division in 64 bits where the value fits, else in 128.
    scaled.digits = (value >> 64u) == 0 ? static_cast<std::uint64_t>(value) / five : static_cast<std::uint64_t>(value / five);
    const auto rest = static_cast<std::uint64_t>(value - Uint128{scaled.digits} * five);
    const std::uint64_t unit_step = std::uint64_t{1} << static_cast<unsigned>(shift);
    fill_interval(scaled, rest, five, narrow_below ? unit_step : 2 * unit_step, 2 * unit_step, closed,
                  [five](std::uint64_t n) { return n / five; });
    return scaled;
  }
  // v / 10^p = 4m * 5^-p / 2^s with 5^-p, s = -(unit_power - p), from 2^s up
  // to 10 * 2^s: the product has up to 162 bits, taken in two parts; the
  // rest and the half intervals fit in 128. Up to 5^9, about the values from
  // 2^11 up, all of it fits in 64.
  const int shift = scaled.power - unit_power;
  const auto bits = static_cast<unsigned>(shift);
  if (-scaled.power <= kSmallScaleFive) {
    const std::uint64_t five = kPowersOfFive[static_cast<std::size_t>(-scaled.power)];
    const std::uint64_t value = units * five;
    scaled.digits = value >> bits;
    const std::uint64_t unit = std::uint64_t{1} << bits;
    fill_interval(scaled, value & (unit - 1), unit, narrow_below ? five : 2 * five, 2 * five, closed,
                  [bits](std::uint64_t n) { return n >> bits; });
    return scaled;
  }
  const Uint128 five = kWideFives[static_cast<std::size_t>(-scaled.power)];
  const Uint128 low = Uint128{units} * static_cast<std::uint64_t>(five);
  const Uint128 high = Uint128{units} * static_cast<std::uint64_t>(five >> 64u) + (low >> 64u);
  const auto low_word = static_cast<std::uint64_t>(low);
  Uint128 rest = 0;
  if (bits >= 64) {
    scaled.digits = static_cast<std::uint64_t>(high >> (bits - 64));
    rest = (high & ((Uint128{1} << (bits - 64)) - 1)) << 64u | low_word;
  } else {
    const Uint128 value = high << 64u | low_word;  // below 2^(64 + s): no bit lost
    scaled.digits = static_cast<std::uint64_t>(value >> bits);
    rest = value & ((Uint128{1} << bits) - 1);
  }
  fill_interval(scaled, rest, Uint128{1} << bits, narrow_below ? five : 2 * five, 2 * five, closed,
                [bits](Uint128 n) { return static_cast<std::uint64_t>(n >> bits); });
  return scaled;
}

// The count of decimal digits of a non-zero number below 10^19: from its
// bits, floor(bits * log10 2) + 1 or one more (1233 / 4096 is log10 2 to
// four places, close enough for 64 bits).
int decimal_length(std::uint64_t n) {
  const int guess = (static_cast<int>(std::bit_width(n)) * 1233) >> 12;
  return guess + (n >= kPowersOfTen[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// A positive decimal as a number: digits * 10^power, `count` digits, the
// last not 0.
struct ShortestDigits {
  std::uint64_t digits = 0;
  int count = 0;
  int power = 0;
};

ShortestDigits trimmed(std::uint64_t digits, int power) {
  while (digits % 10 == 0) {
    digits /= 10;
    ++power;
  }
  return {digits, decimal_length(digits), power};
}

// The inverse of an odd number modulo 2^64, by Newton's steps, each of
// which doubles the low bits that are right (three to begin with).
constexpr std::uint64_t inverse_modulo_word(std::uint64_t odd) {
  std::uint64_t inverse = odd;
  for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}

}  // namespace

// n / 10^k has no remainder when n / 2^k has none and n / 2^k times the
// inverse of 5^k (modulo 2^64) is at most (2^64 - 1) / 5^k; that product is
// then the quotient. Tried for 8, 4, 2 and 1 zeros in turn, each taken or
// not without a branch.
DecimalZeros trailing_decimal_zeros(std::uint64_t n) {
  int zeros = 0;
  const auto take_off = [&]<unsigned k>() {
    constexpr std::uint64_t five = kPowersOfFive[k];
    constexpr std::uint64_t inverse = inverse_modulo_word(five);
    const std::uint64_t quotient = (n >> k) * inverse;
    const bool divides = ((n & ((std::uint64_t{1} << k) - 1)) == 0) & (quotient <= ~std::uint64_t{0} / five);
    // All ones when it divides, else none: as a select, the compiler would
    // branch.
    const std::uint64_t taken = 0 - std::uint64_t{divides};
    n ^= (n ^ quotient) & taken;
    zeros += static_cast<int>(k & taken);
  };
  take_off.operator()<8>();
  take_off.operator()<4>();
  take_off.operator()<2>();
  take_off.operator()<1>();
  return {zeros, n};
}

namespace {

// n / 10^t for n below 2^47 (the digits of a value at its scale, less than
// 40 times 2^40), by a multiplication: with k = 47 + ceil(log2 10^t) and
// M = floor(2^k / 10^t) + 1, n * M / 2^k exceeds n / 10^t by less than
// n / 2^k < 1 / 10^t, too little to reach the next integer.
constexpr int kScaledDigitBits = 47;
struct PowerOfTenReciprocal {
  std::uint64_t factor = 0;
  unsigned shift = 0;
};
constexpr auto kPowerOfTenReciprocals = [] {
  std::array<PowerOfTenReciprocal, 16> reciprocals{};
  for (std::size_t t = 0; t < reciprocals.size(); ++t) {
    const std::uint64_t power = kPowersOfTen[t];
    const auto shift = static_cast<unsigned>(kScaledDigitBits + std::bit_width(power - 1));
    reciprocals[t] = {static_cast<std::uint64_t>((Uint128{1} << shift) / power) + 1, shift};
  }
  return reciprocals;
}();
std::uint64_t divided_by_power_of_ten(std::uint64_t n, std::size_t t) {
  const PowerOfTenReciprocal& reciprocal = kPowerOfTenReciprocals[t];
  return static_cast<std::uint64_t>(Uint128{n} * reciprocal.factor >> reciprocal.shift);
}

// What lies below digits * 10^p once the digits `removed` (fewer than 10^t,
// t from 0 on) are taken off the end, of a value with `below` below those:
// the removed part over 10^t, plus below's share of a unit of it. In
// quarters of that unit, the removed part is 4 * removed, and below adds
// 0, 1, 2 or 3 for nothing, less than half, half and more: compared with
// half the unit, 2 * 10^t, a multiple of 4 from t = 1 on, that tells the
// same as the exact share would. Without a branch, as below_of.
Below below_after(Below below, std::uint64_t removed, std::uint64_t unit) {
  const std::uint64_t quarters = 4 * removed + static_cast<std::uint64_t>(below);
  const std::uint64_t half = 2 * unit;
  return static_cast<Below>(int{quarters != 0} + int{quarters >= half} + int{quarters > half});
}

// The exponent part of the shortest literal of a decimal, none (-1) when
// the plain form is as short: with `zeros` 0s after its digits, the plain
// form takes count + zeros + 1 characters, and the form with the exponent E
// takes count + 2 + (the digits of E) + (zeros - E, where positive). Fewer
// than three zeros, or a point inside the digits, are never written shorter.
// Of several exponents as short, the one of the first digit comes first
// ("1.5E3"), then the least: below the first digit's, none is shorter than
// that of the zeros, and none before it as short (9 ties with 10, whose
// first digit's exponent is then as short).
int literal_exponent(const ShortestDigits& decimal) {
  // From three zeros on, the first digit's exponent is always shorter than
  // the plain form, and the zeros' one shorter still when it has one digit
  // and the first digit's two.
  const int zeros = decimal.power;
  const int lead = decimal.power + decimal.count - 1;  // at most 38
  return zeros < 3 ? -1 : (zeros < 10 && lead >= 10) ? zeros : lead;
}

// The length of the shortest literal of the decimal.
std::size_t literal_length(const ShortestDigits& decimal) {
  const int exponent = literal_exponent(decimal);
  const auto count = static_cast<std::size_t>(decimal.count);
  if (exponent < 0) return plain_length(count, decimal.power);
  return plain_length(count, decimal.power - exponent) + (exponent < 10 ? 2 : 3);
}

// For each exponent part, none (-1) and 0 to 63: its characters, "E" and
// the exponent's digits, as the bytes of a word, and their count.
struct ExponentPart {
  std::uint32_t chars = 0;
  std::uint32_t length = 0;
};
constexpr auto kExponentParts = [] {
  std::array<ExponentPart, kMaxDecimalExponent + 2> parts{};
  for (std::uint32_t exponent = 0; exponent + 1 < parts.size(); ++exponent) {
    const std::uint32_t ones = '0' + exponent % 10;
    parts[exponent + 1] = exponent < 10 ? ExponentPart{'E' | ones << 8u, 2}
                                        : ExponentPart{'E' | ('0' + exponent / 10) << 8u | ones << 16u, 3};
  }
  return parts;
}();

// Sixteen characters, the digits of a literal with its point, held in a
// register while the literal is put together and stored at once. Built in
// memory piece by piece and read back, they would make the processor wait
// for the pieces to be written. A literal's digits are written without a
// branch on their count, which changes from one literal to the next.
constexpr std::size_t kSixteen = 16;

// For each count up to sixteen: the mask of that many first characters, and
// a point in the character after them.
constexpr auto kFirstCharMasks = [] {
  std::array<std::array<std::uint8_t, kSixteen>, kSixteen + 1> masks{};
  for (std::size_t count = 0; count < masks.size(); ++count) std::fill_n(masks[count].begin(), count, 0xFF);
  return masks;
}();
constexpr auto kPointsAt = [] {
  std::array<std::array<std::uint8_t, kSixteen>, kSixteen> points{};
  for (std::size_t count = 0; count < points.size(); ++count) points[count][count] = '.';
  return points;
}();

// Stores the word's bytes at `at`, the lowest first.
template <typename Word>
void store_word_bytes(char* at, Word word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &word, sizeof word);
  } else {
    for (std::size_t i = 0; i < sizeof word; ++i) at[i] = static_cast<char>(word >> (8 * i));
  }
}

// Each way gives: digit_chars, the digits of n below 10^16 that `count`
// says it has, first, and '0' in the characters after them (those of n times
// 10^(16 - count)); with_point, the characters with a point put in after the
// first `whole` of them (fewer than sixteen), the rest moved up one; and
// store_chars, which stores all sixteen at `at`.
#if QUORC_SSE2
using SixteenChars = __m128i;

// n times 10^(16 - count) is split into its eight first digits and its last
// in 64-bit lanes, each into halves of four in 32-bit lanes, each half into
// two pairs in 16-bit lanes, each pair into its digits in bytes, each split a
// multiplication by a constant: n * 0xD1B71759 >> 45 is n / 10,000 below
// 2^32, n * 5243 >> 19 is n / 100 below 43,699, and n * 103 >> 10 is n / 10
// below 179.
SixteenChars digit_chars(std::uint64_t n, std::size_t count) {
  constexpr std::uint64_t kEight = 100'000'000;
  const std::uint64_t all = n * kPowersOfTen[kSixteen - count];
  const __m128i eights = _mm_set_epi64x(static_cast<long long>(all % kEight), static_cast<long long>(all / kEight));
  const __m128i high_fours = _mm_srli_epi64(_mm_mul_epu32(eights, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  const __m128i low_fours = _mm_sub_epi64(eights, _mm_mul_epu32(high_fours, _mm_set1_epi32(10'000)));
  const __m128i fours = _mm_or_si128(high_fours, _mm_slli_epi64(low_fours, 32));
  const __m128i high_pairs = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi32(5243)), 3);
  const __m128i low_pairs = _mm_sub_epi16(fours, _mm_mullo_epi16(high_pairs, _mm_set1_epi16(100)));
  const __m128i pairs = _mm_or_si128(high_pairs, _mm_slli_epi32(low_pairs, 16));
  const __m128i tens = _mm_srli_epi16(_mm_mullo_epi16(pairs, _mm_set1_epi16(103)), 10);
  const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  return _mm_add_epi8(_mm_or_si128(tens, _mm_slli_epi16(ones, 8)), _mm_set1_epi8('0'));
}

SixteenChars with_point(SixteenChars chars, std::size_t whole) {
  const __m128i ahead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstCharMasks[whole].data()));
  const __m128i point = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPointsAt[whole].data()));
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(chars, ahead), point), _mm_slli_si128(_mm_andnot_si128(ahead, chars), 1));
}

void store_chars(char* at, SixteenChars chars) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), chars); }
#else
// The characters as the bytes of one number, the first the lowest.
using SixteenChars = Uint128;

// The eight decimal digits of n below 10^8, leading zeros and all, as the
// bytes of a word, the first the lowest: split as above, in lanes of one
// word.
std::uint64_t eight_digit_chars(std::uint32_t n) {
  const std::uint64_t fours = n / 10'000 | std::uint64_t{n % 10'000} << 32u;
  const std::uint64_t hundreds = (fours * 5243 >> 19u) & 0x0000007F0000007Fu;
  const std::uint64_t pairs = hundreds | (fours - hundreds * 100) << 16u;
  const std::uint64_t tens = (pairs * 103 >> 10u) & 0x000F000F000F000Fu;
  return (tens | (pairs - tens * 10) << 8u) + '0' * kEveryByte;
}

SixteenChars digit_chars(std::uint64_t n, std::size_t count) {
  constexpr std::uint64_t kEight = 100'000'000;
  const std::uint64_t all = n * kPowersOfTen[kSixteen - count];
  return eight_digit_chars(static_cast<std::uint32_t>(all / kEight)) |
         SixteenChars{eight_digit_chars(static_cast<std::uint32_t>(all % kEight))} << 64u;
}

SixteenChars chars_of(const std::array<std::uint8_t, kSixteen>& bytes) {
  return SixteenChars{load_bytes<8>(bytes.data() + 8)} << 64u | load_bytes<8>(bytes.data());
}

SixteenChars with_point(SixteenChars chars, std::size_t whole) {
  const SixteenChars ahead = chars_of(kFirstCharMasks[whole]);
  return (chars & ahead) | chars_of(kPointsAt[whole]) | (chars & ~ahead) << 8u;
}

// As two words: one store of the whole would go through memory on the way
// to a vector register.
void store_chars(char* at, SixteenChars chars) {
  store_word_bytes(at, static_cast<std::uint64_t>(chars));
  store_word_bytes(at + 8, static_cast<std::uint64_t>(chars >> 64u));
}
#endif

// '0' sixteen times, stored ahead of a literal's digits where they need zeros.
void store_zeros(char* at) {
  static constexpr std::array<char, kSixteen> kZeros = [] {
    std::array<char, kSixteen> zeros{};
    zeros.fill('0');
    return zeros;
  }();
  std::memcpy(at, kZeros.data(), kSixteen);
}

// Writes the shortest literal of the decimal (at most 15 digits) at `out`,
// which has room for kShortestLiteralRoom characters: those of the literal,
// and beyond them what the stores of sixteen put past its end. Returns the
// literal's length.
constexpr std::size_t kLongestLiteral = 64;
std::size_t write_literal(const ShortestDigits& decimal, char* out) {
  static_assert(kShortestLiteralRoom >= kLongestLiteral + kSixteen);
  const int exponent = literal_exponent(decimal);
  const int power = decimal.power - std::max(exponent, 0);
  const auto count = static_cast<std::size_t>(decimal.count);
  const SixteenChars digits = digit_chars(decimal.digits, count);
  char* at = out;
  if (power >= 0) {
    // No more than two zeros: from three on, a literal with an exponent is shorter.
    store_chars(at, digits);
    at += count;
    if (power > static_cast<int>(kSixteen - count)) std::fill_n(at, power, '0');
    at += power;
    *at++ = '.';
  } else if (const auto places = static_cast<std::size_t>(-power); places < count) {
    const std::size_t whole = count - places;
    store_chars(at, with_point(digits, whole));
    at += count + 1;
  } else {
    *at++ = '0';
    *at++ = '.';
    for (std::size_t zeros = 0; zeros < places - count; zeros += kSixteen) store_zeros(at + zeros);
    at += places - count;
    store_chars(at, digits);
    at += count;
  }
  // The exponent part, or none, stored as one word whatever it is and
  // counted in.
  const ExponentPart& part = kExponentParts[static_cast<std::size_t>(exponent + 1)];
  store_word_bytes(at, part.chars);
  return static_cast<std::size_t>(at - out) + part.length;
}

// The decimal of the shortest literal of m * 2^e (m of 40 bits, leading bit
// set): the fewest digits, then the nearest to the value, then the shorter
// literal, then the even last digit.
[[gnu::always_inline]] inline ShortestDigits shortest_digits(std::uint64_t mantissa, int power_of_two) {
  const bool even = mantissa % 2 == 0;
  const bool narrow_below = mantissa == std::uint64_t{1} << kRealFractionBits;
  ScaledValue scaled = scale_value(mantissa, power_of_two - 2, narrow_below, even);
  // Digits off the end while a literal of the digits left converts, down to
  // one digit: the most that can go are the most zeros at the end of a
  // number of the interval [least, most], which is less than 40 units wide.
  // With t zeros, that number is `most` less its last t digits, which are
  // then at most most - least: below 100, so from t = 2 on the digits before
  // the last two are zeros.
  const int count = decimal_length(scaled.digits);
  const std::uint64_t width = scaled.most - scaled.least;
  const bool two_go = scaled.most % 100 <= width;
  const DecimalZeros zeros = trailing_decimal_zeros(scaled.most / 100);
  // The usual case, a value that a literal of fewer digits than its scale
  // gives: with two zeros or more, such a number is the only one of the
  // interval, 40 units wide at most, and it is the answer.
  const int zeros_go = 2 + zeros.count;
  if (two_go && zeros_go < count) return {zeros.rest, decimal_length(zeros.rest), scaled.power + zeros_go};
  const int can_go = int{scaled.most % 10 <= width} + (zeros_go & -int{two_go});
  const auto taken = static_cast<std::size_t>(std::min(can_go, count - 1));
  const std::uint64_t unit = kPowersOfTen[taken];
  const std::uint64_t low = divided_by_power_of_ten(scaled.digits, taken);
  const Below below = below_after(scaled.below, scaled.digits - low * unit, unit);
  // The value lies at low or between low and low + 1 (in units of 10^t), of
  // which one at least converts. Which is taken is worked out without a
  // branch, but for the rare tie.
  const bool low_converts = scaled.least <= low * unit;
  const bool high_converts = (low + 1) * unit <= scaled.most;
  if (!(low_converts & high_converts & (below == Below::half))) {
    const bool up = (!low_converts) | (high_converts & (below == Below::more_than_half));
    return trimmed(low + std::uint64_t{up}, scaled.power + static_cast<int>(taken));
  }
  // Both, halfway: the shorter literal, then the even digit.
  const ShortestDigits lower = trimmed(low, scaled.power + static_cast<int>(taken));
  const ShortestDigits upper = trimmed(low + 1, scaled.power + static_cast<int>(taken));
  const std::size_t lower_length = literal_length(lower);
  const std::size_t upper_length = literal_length(upper);
  if (lower_length != upper_length) return lower_length < upper_length ? lower : upper;
  return low % 2 == 0 ? lower : upper;
}

// The exact way's answer as a word. Out of line: the fast ways take nearly all.
[[gnu::noinline]] RealWord exact_real_word(std::string_view literal) {
  const std::optional<Real6> real = encode_real_exact(literal);
  return real ? word_of_real(*real) : kNoRealWord;
}

// encode_real_word of a literal whose digits are given.
RealWord real_word_of_digits(const RealDigits& digits, std::string_view literal) {
  if (digits.length <= kShortDigits) {
    if (const std::uint64_t word = quick_real_word(digits); word != kUndecided) return word;
  }
  return exact_real_word(literal);
}

}  // namespace

std::optional<RealDigits> read_real_digits(std::string_view literal) {
  const RealDigits digits = literal.size() <= kShortLiteral ? read_short_real_digits(literal) : read_any_real_digits(literal);
  if (digits.length == kNotALiteral) return std::nullopt;
  return digits;
}

std::optional<Real6> encode_real(std::string_view literal) {
  const RealWord word = encode_real_word(literal);
  if (word == kNoRealWord) return std::nullopt;
  return real_of_word(word);
}

RealWord encode_real_word(std::string_view literal) {
  const RealDigits digits = literal.size() <= kShortLiteral ? read_short_real_digits(literal) : read_any_real_digits(literal);
  if (digits.length == kNotALiteral) return kNoRealWord;
  return real_word_of_digits(digits, literal);
}

std::optional<Real6> encode_real(const RealDigits& digits, std::string_view literal) {
  const RealWord word = real_word_of_digits(digits, literal);
  if (word == kNoRealWord) return std::nullopt;
  return real_of_word(word);
}

std::optional<Real6> encode_real_exact(std::string_view literal) {
  DecimalParts parts;
  if (!split_decimal(literal, parts)) return std::nullopt;
  if (parts.count == 0) return Real6{};
  const int lead_power = parts.exponent + parts.count - 1;
  if (lead_power > kLargestLeadPower) return std::nullopt;
  if (lead_power < kSmallestLeadPower) return Real6{};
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
  const RealParts parts = real_parts(real);
  const double magnitude = std::ldexp(static_cast<double>(parts.mantissa), parts.power);
  return (real[5] & kRealSignBit) != 0 ? -magnitude : magnitude;
}

RealParts real_parts(const Real6& real) {
  return {real_fraction(real) | std::uint64_t{1} << kRealFractionBits, real[0] - kRealExponentBias - kRealFractionBits};
}

char* write_many_digits(std::uint64_t n, char* end) {
  static constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  const auto pair = [&end](std::uint32_t two) {
    end -= 2;
    std::copy_n(kPairs.data() + 2 * std::size_t{two}, 2, end);
  };
  // Eight digits at a time while more are left, in 32 bits: four and four,
  // each two pairs (n * 5243 >> 19 is n / 100 below 43,699).
  constexpr std::uint32_t kEight = 100'000'000;
  while (n >= kEight) {
    const auto eight = static_cast<std::uint32_t>(n % kEight);
    n /= kEight;
    for (std::uint32_t four : {eight % 10'000, eight / 10'000}) {
      const std::uint32_t high = four * 5243 >> 19u;
      pair(four - high * 100);
      pair(high);
    }
  }
  auto rest = static_cast<std::uint32_t>(n);
  for (; rest >= 100; rest /= 100) pair(rest % 100);
  if (rest >= 10) {
    pair(rest);
  } else {
    *--end = static_cast<char>('0' + rest);
  }
  return end;
}

Real6 negate_real(Real6 value) { return real_of_word(negate_real_word(word_of_real(value))); }

std::string shortest_real_literal_exact(const Real6& value) {
  Real6 magnitude = value;
  magnitude[5] = static_cast<std::uint8_t>(magnitude[5] & ~kRealSignBit);
  const std::uint64_t fraction = real_fraction(magnitude);
  if (magnitude[0] == 0) return fraction == 0 ? literal_text({"0", 0}) : std::string();
  const DecimalDigits exact = exact_decimal(fraction | std::uint64_t{1} << kRealFractionBits,
                                            magnitude[0] - kRealExponentBias - kRealFractionBits);
  // The literals that convert to the value form a range around it, so at each
  // count of digits only the two nearest, below and above, can. While the
  // digits kept fit a word, both are worked out as numbers, and written only
  // once they are the answer.
  // Whether some literal of `count` digits converts to it: the more digits,
  // the nearer the two come, so once one count has one, every larger has;
  // the least such count is found by halving.
  // The first digits as numbers, up to 19 of them: leading[n] holds n.
  std::array<std::uint64_t, kShortDigits + 1> leading{};
  for (std::size_t n = 1; n < leading.size() && n <= exact.digits.size(); ++n) {
    leading[n] = leading[n - 1] * 10 + static_cast<std::uint64_t>(exact.digits[n - 1] - '0');
  }
  const auto converts_at = [&](std::size_t count) {
    if (count > kShortDigits) return true;
    const auto places = static_cast<int>(exact.digits.size() - count);
    const std::uint64_t kept = leading[count];
    const auto digits = static_cast<int>(count);
    return real_of_short_decimal(without_trailing_zeros({kept, exact.exponent + places}), digits) == magnitude ||
           real_of_short_decimal(without_trailing_zeros({kept + 1, exact.exponent + places}), digits) == magnitude;
  };
  std::size_t least = 1;
  for (std::size_t most = std::min(exact.digits.size(), kShortDigits + std::size_t{1}); least < most;) {
    const std::size_t middle = least + (most - least) / 2;
    if (converts_at(middle)) {
      most = middle;
    } else {
      least = middle + 1;
    }
  }
  for (std::size_t count = least; count < exact.digits.size(); ++count) {
    const auto places = static_cast<int>(exact.digits.size() - count);
    DecimalDigits below;
    DecimalDigits above;
    bool low_converts = false;
    bool high_converts = false;
    if (count <= kShortDigits) {
      const std::uint64_t kept = leading[count];
      const ShortDecimal low = without_trailing_zeros({kept, exact.exponent + places});
      const ShortDecimal high = without_trailing_zeros({kept + 1, exact.exponent + places});
      // Above may carry into a digit more, 10^count, which is one digit once
      // its zeros are in the exponent.
      const int digits = static_cast<int>(count);
      low_converts = real_of_short_decimal(low, digits) == magnitude;
      high_converts = real_of_short_decimal(high, digits) == magnitude;
      if (!low_converts && !high_converts) continue;
      below = decimal_digits(low);
      above = decimal_digits(high);
    } else {
      below = cut_decimal(exact, count, false);
      above = cut_decimal(exact, count, true);
      low_converts = real_of_decimal(below) == magnitude;
      high_converts = real_of_decimal(above) == magnitude;
      if (!low_converts && !high_converts) continue;
    }
    const std::string low = literal_text(below);
    const std::string high = literal_text(above);
    if (low_converts != high_converts) return low_converts ? low : high;
    // Both: the nearer, as the rest of the digits is below or above half a unit.
    const std::string_view rest = std::string_view(exact.digits).substr(count);
    if (rest[0] != '5') return rest[0] < '5' ? low : high;
    if (rest.size() > 1) return high;
    if (low.size() != high.size()) return low.size() < high.size() ? low : high;
    return (exact.digits[count - 1] - '0') % 2 == 0 ? low : high;
  }
  return literal_text(exact);
}

void put_sixteen_digits(char* to, std::uint64_t n, std::size_t count) { store_chars(to, digit_chars(n, count)); }

std::size_t put_shortest_real_literal(char* to, const Real6& value) {
  if (value[0] == 0) {
    if (real_fraction(value) != 0) return 0;
    to[0] = '0';
    to[1] = '.';
    return 2;
  }
  const RealParts parts = real_parts(value);
  return write_literal(shortest_digits(parts.mantissa, parts.power), to);
}

std::string shortest_real_literal(const Real6& value) {
  std::array<char, kShortestLiteralRoom> text;
  return std::string(text.data(), put_shortest_real_literal(text.data(), value));
}

}  // namespace quorc
