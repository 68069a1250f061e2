#include "dis/recover_text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dis/listing.hpp"
#include "lang/literals.hpp"

namespace quorc::dis {

namespace {

constexpr int kMostRealDigits = 17;  // enough for any double, and so for every 6-byte real
constexpr int kLargestPlainPower = 20;   // beyond this a real is written with E
constexpr int kNeighbourDigits = 18;     // digits whose neighbours an integer holds
constexpr char kEndOfLineBytes[] = {'\r', '\n'};

// The letter a made-up variable name starts with.
char type_letter(TypeCode type) {
  switch (type) {
    case TypeCode::string: return 'S';
    case TypeCode::integer: return 'I';
    case TypeCode::real: return 'R';
    case TypeCode::character: return 'C';
  }
  return 'X';
}

// A decimal literal of the digits `digits` times ten to `power`, the first
// digit standing before the point, in the form the compiler reads: no sign
// and no negative exponent.
std::string decimal_literal(std::string_view digits, int power) {
  const int count = static_cast<int>(digits.size());
  if (power < 0) return "0." + std::string(static_cast<std::size_t>(-power - 1), '0') + std::string(digits);
  if (power < count - 1) {
    const auto point = static_cast<std::size_t>(power) + 1;
    return std::string(digits.substr(0, point)) + "." + std::string(digits.substr(point));
  }
  if (power <= kLargestPlainPower) return std::string(digits) + std::string(static_cast<std::size_t>(power - count + 1), '0') + ".0";
  const std::string rest = count > 1 ? std::string(digits.substr(1)) : "0";
  return std::string(digits.substr(0, 1)) + "." + rest + "E" + std::to_string(power);
}

// The digits one unit of their last place away, `step` -1 or 1, or the
// digits themselves for 0; empty when that changes their number.
std::string neighbour(const std::string& digits, int step) {
  if (step == 0) return digits;
  if (digits.size() > kNeighbourDigits) return {};
  const std::uint64_t value = std::stoull(digits);
  const std::string next = std::to_string(step < 0 ? value - 1 : value + 1);
  return next.size() == digits.size() ? next : std::string();
}

// A literal of `digits` significant digits for `value`: the nearest, or
// with `step` one of its neighbours; empty when there is none.
std::string decimal_candidate(double value, int digits, int step) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.*e", digits - 1, value);
  const std::string_view written(text.data());
  const std::size_t e = written.find('e');
  std::string mantissa(written.substr(0, e));
  if (mantissa.size() > 1) mantissa.erase(1, 1);  // the point
  const std::string candidate = neighbour(mantissa, step);
  return candidate.empty() ? candidate : decimal_literal(candidate, std::atoi(text.data() + e + 1));
}

// A byte a literal may hold as itself: anything but a line end, the byte
// that ends a source, the quote and the escape character.
bool raw_character(std::uint8_t c) {
  return c != 0 && c != kEndOfLineBytes[0] && c != kEndOfLineBytes[1] && c != kStringQuote && c != kStringEscape;
}

// A decimal digit, which would join the number of an escape before it.
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// How one character of a literal's value is written: the source text, the
// characters the scanner counts for it, and whether it ends in an escape's
// number, which a digit after it would join.
struct LiteralPiece {
  std::string text;
  std::size_t counted = 0;
  bool number = false;
};

// The piece for `c`, with `next` the character after it (none at the end).
LiteralPiece literal_piece(std::uint8_t c, std::optional<std::uint8_t> next, bool after_number) {
  const bool next_plain = next && !is_digit(*next) && (raw_character(*next) || *next == kStringQuote);
  if (c == 0 && next_plain) return {std::string(1, kStringEscape), 1, false};  // | before an ordinary character gives 0
  if (c == kStringEscape) return {"||", 2, false};
  if (c == kStringQuote) return {"''", 1, false};  // the scanner keeps one of the two
  if (raw_character(c) && !(is_digit(c) && after_number)) return {std::string(1, static_cast<char>(c)), 1, false};
  std::string escape = kStringEscape + std::to_string(c);
  const std::size_t counted = escape.size();
  return {std::move(escape), counted, true};
}

// The text between the quotes that gives `characters` in the fewest
// characters the scanner counts: bytes as themselves wherever they may be,
// a doubled quote for the quote, and escapes for the rest; `counted` gets
// the scanner's count.
std::string compact_literal_text(std::span<const std::uint8_t> characters, std::size_t& counted) {
  std::string text;
  counted = 0;
  bool after_number = false;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const std::optional<std::uint8_t> next = i + 1 < characters.size() ? std::optional(characters[i + 1]) : std::nullopt;
    LiteralPiece piece = literal_piece(characters[i], next, after_number);
    text += piece.text;
    counted += piece.counted;
    after_number = piece.number;
  }
  return text;
}

}  // namespace

std::string variable_name(TypeCode type, std::size_t slot) { return type_letter(type) + std::to_string(slot); }

std::string label_name(std::size_t address) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "L%04zX", address);
  return text.data();
}

std::string real_literal_text(const Real6& real) {
  if (real[0] == 0) return real == Real6{} ? "0.0" : std::string();
  Real6 magnitude = real;
  magnitude[5] = static_cast<std::uint8_t>(magnitude[5] & ~kRealSignBit);
  const double value = decode_real(magnitude);
  // Beside a power of two the reals below lie closer than those above, so
  // the nearest decimal of some length may miss where a neighbour fits:
  // each length is tried in turn. Elsewhere a length that fits makes every
  // longer one fit, and the shortest is found by halving.
  const bool power_of_two = std::all_of(magnitude.begin() + 1, magnitude.end(), [](std::uint8_t b) { return b == 0; });
  if (power_of_two) {
    for (int digits = 1; digits <= kMostRealDigits; ++digits) {
      for (const int step : {0, -1, 1}) {
        const std::string literal = decimal_candidate(value, digits, step);
        if (!literal.empty() && encode_real(literal) == magnitude) return literal;
      }
    }
    return {};
  }
  int fits = kMostRealDigits;
  for (int shortest = 1; shortest < fits;) {
    const int digits = (shortest + fits) / 2;
    if (encode_real(decimal_candidate(value, digits, 0)) == magnitude) {
      fits = digits;
    } else {
      shortest = digits + 1;
    }
  }
  const std::string literal = decimal_candidate(value, fits, 0);
  return encode_real(literal) == magnitude ? literal : std::string();
}

std::optional<std::string> string_literal_text(std::span<const std::uint8_t> characters) {
  const std::string readable = quoted(characters);
  if (readable.size() <= kStringTextMax + 2) return readable;
  std::size_t counted = 0;
  const std::string compact = compact_literal_text(characters, counted);
  if (counted > kStringTextMax) return std::nullopt;
  return kStringQuote + compact + kStringQuote;
}

std::optional<std::string> key_literal(KeyCode key) {
  if (!find_key_by_code(key)) return std::nullopt;
  return key_text(key);
}

}  // namespace quorc::dis
