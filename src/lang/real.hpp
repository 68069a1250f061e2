// The 6-byte real of the code: an exponent byte biased by 129 (0 for the
// value 0), a 39-bit fraction below an implicit leading 1, and a sign bit.
// The value is (-1)^sign * (1 + fraction / 2^39) * 2^(exponent - 129).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorc {

// base^0 to base^(count - 1), for the tables of the conversions to and from text.
template <typename Number, std::size_t count>
constexpr std::array<Number, count> powers_of(Number base) {
  std::array<Number, count> powers{};
  Number power = 1;
  for (Number& entry : powers) {
    entry = power;
    power *= base;
  }
  return powers;
}

inline constexpr int kRealExponentBias = 129;
inline constexpr int kRealFractionBits = 39;
inline constexpr std::uint8_t kRealSignBit = 0x80;  // in the last byte

// Byte 0 the exponent, bytes 1-4 fraction bits 0-31, byte 5 fraction bits
// 32-38 and the sign in bit 7.
using Real6 = std::array<std::uint8_t, 6>;

// -1, which a minus sign before a real operand multiplies it by.
inline constexpr Real6 kRealMinusOne = {0x81, 0x00, 0x00, 0x00, 0x00, 0x80};

// A real as one word: its six bytes from the lowest up. The compiler hands a
// real on this way, in a register: a real built byte by byte in memory and
// then read back whole makes the processor wait.
using RealWord = std::uint64_t;
// No real's word, which has only 48 bits: what the conversion answers for a
// text that is no literal of a real.
inline constexpr RealWord kNoRealWord = ~RealWord{0};

// The word of a real, and the real of a word.
constexpr RealWord word_of_real(const Real6& real) {
  RealWord word = 0;
  for (std::size_t i = real.size(); i-- > 0;) word = word << 8u | real[i];
  return word;
}
constexpr Real6 real_of_word(RealWord word) {
  const auto byte = [word](unsigned i) { return static_cast<std::uint8_t>(word >> (8 * i)); };
  return {byte(0), byte(1), byte(2), byte(3), byte(4), byte(5)};
}

// Flips the sign of a non-zero real, which stands in the top bit of its last byte.
constexpr RealWord negate_real_word(RealWord word) {
  return (word & 0xFFu) != 0 ? word ^ RealWord{kRealSignBit} << 40u : word;
}

// Converts a real literal: digits, a point, digits, and optionally E and an
// exponent of at most 63. Rounds to the nearest 6-byte real (ties to even);
// a value too small for the format becomes 0. Empty when the text is not of
// that form or the value is beyond the largest 6-byte real.
std::optional<Real6> encode_real(std::string_view literal);
// The same as a word; kNoRealWord where encode_real is empty.
RealWord encode_real_word(std::string_view literal);

// A real literal's digits, read once: value = digits * 10^exponent. Whatever
// reads the characters of a literal can gather these on the way and hand
// them to encode_real, which then reads the text again only in the rare
// cases that its fast ways leave to the exact one.
struct RealDigits {
  std::uint64_t digits = 0;  // the digits without the point, as one number (modulo 2^64 when `length` > 19)
  // A count of digits from that of the first one not 0 (or none) up to that
  // of all written: any in between will do. Beyond 19, only the text decides.
  int length = 0;
  int exponent = 0;  // the exponent after E, less the digits after the point
};

// The digits of a literal of the form encode_real takes; empty for any
// other text (for which encode_real is empty too).
std::optional<RealDigits> read_real_digits(std::string_view literal);

// encode_real(literal), for a literal whose digits are given.
std::optional<Real6> encode_real(const RealDigits& digits, std::string_view literal);

// The same conversion by exact big-number arithmetic alone, which
// encode_real falls back on when its faster way does not apply; for checking
// that way.
std::optional<Real6> encode_real_exact(std::string_view literal);

// The value of a 6-byte real. A double holds every one of them exactly.
double decode_real(const Real6& real);

// The magnitude of a real whose exponent byte is not 0 as an integer and a
// power of two: mantissa * 2^power, the mantissa of 40 bits, its leading
// bit set.
struct RealParts {
  std::uint64_t mantissa = 0;
  int power = 0;
};
RealParts real_parts(const Real6& real);

// Writes the decimal digits of n (one 0 for 0) to end just before `end`;
// answers where they start. For the writers of a real's digits and of the
// other numbers of a text; those of one or two digits, the most frequent,
// in line.
char* write_many_digits(std::uint64_t n, char* end);
inline char* write_digits(std::uint64_t n, char* end) {
  if (n >= 100) return write_many_digits(n, end);
  if (n >= 10) *--end = static_cast<char>('0' + n % 10);
  *--end = static_cast<char>('0' + (n >= 10 ? n / 10 : n));
  return end;
}

// The decimal zeros at the end of n (not 0), up to 15, and what is left of
// n without them, worked out without a branch on the data.
struct DecimalZeros {
  int count = 0;
  std::uint64_t rest = 0;
};
DecimalZeros trailing_decimal_zeros(std::uint64_t n);

// The `count` first digits of n (n below 10^16, count 1 to 16) at `to`, and
// after them '0' up to sixteen characters, all sixteen written at once
// (those of n * 10^(16 - count)), with no branch on the count; `to` has room
// for sixteen. For the writers of a real's digits, whose count changes from
// one real to the next.
void put_sixteen_digits(char* to, std::uint64_t n, std::size_t count);

// The shortest literal that encode_real turns back into the value with its
// sign bit cleared (a minus sign is the caller's to write): the fewest
// significant digits, then the nearest to the value, then the fewest
// characters (then the even last digit), the plain form on a tie with an
// exponent: "1.", "0.1", "1500.", "1.E10", "0." for 0. Empty for the only
// patterns no literal gives, an exponent byte 0 with a fraction bit set.
std::string shortest_real_literal(const Real6& value);

// The same literal written at `to`, which has room for kShortestLiteralRoom
// characters: the literal's, and what the writer's fixed-size moves put past
// its end. Answers the literal's length, 0 where it is empty.
inline constexpr std::size_t kShortestLiteralRoom = 80;
std::size_t put_shortest_real_literal(char* to, const Real6& value);

// The same literal found by the exact decimal expansion of the value and
// conversions back, which the fast way must agree with; for checking it.
std::string shortest_real_literal_exact(const Real6& value);

// Flips the sign of a non-zero real.
Real6 negate_real(Real6 value);

}  // namespace quorc
