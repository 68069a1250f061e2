#include "dis/recover_text.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dis/listing.hpp"
#include "lang/literals.hpp"

namespace quorc::dis {

namespace {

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

std::string variable_name(TypeCode type, std::size_t slot) {
  std::string name;
  append_variable_name(name, type, slot);
  return name;
}

void append_variable_name(std::string& out, TypeCode type, std::size_t slot) {
  out += type_letter(type);
  append_decimal(out, slot);
}

std::string label_name(std::size_t address) {
  std::string name(1, 'L');
  append_hex(name, address, 4);
  return name;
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

const std::optional<std::string>& key_literal(KeyLiterals& keys, KeyCode key) {
  KeyLiterals::Known& known = keys.known[(key.character + 131u * key.scan) % keys.known.size()];
  if (!known.set || known.key != key) {
    known.key = key;
    known.set = true;
    known.text = key_literal(key);
  }
  return known.text;
}

}  // namespace quorc::dis
