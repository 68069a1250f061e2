// Text helpers shared by the whole compiler. Case is ASCII only: a to z and
// A to Z, as DOS knew it. Every stored string has a fixed maximum; a longer
// value is cut when it is stored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lang/table_search.hpp"  // same_name, the one exact comparison of names and tokens

namespace quorc {

// The capital of a to z; every other byte as it is.
constexpr char upcase_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper-cases a to z in place; every other byte stays as it is.
void upcase_text(std::string& text);

// A copy of `text` upper-cased as by upcase_text.
std::string upcased(std::string_view text);

// The first `max` characters of `text` (all of it when shorter).
std::string cut(std::string_view text, std::size_t max);
// The same characters as cut, seen in place rather than copied.
constexpr std::string_view first_chars(std::string_view text, std::size_t max) { return text.substr(0, max); }

// Decimal text of an unsigned number, without leading zeros or blanks.
std::string decimal(unsigned long value);

inline constexpr char kEscape = 27;  // ESC, which starts a terminal's control sequences

// Tests on the eight bytes of a word at once, for the searches below: each
// tells exactly whether any byte is one it looks for.
inline constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
inline constexpr std::uint64_t kEveryHighBit = 0x8080808080808080u;
// Any byte below `limit` (at most 128); a byte of 128 or more never is.
constexpr bool any_byte_below(std::uint64_t word, std::uint8_t limit) {
  return ((word - kEveryByte * limit) & ~word & kEveryHighBit) != 0;
}
constexpr bool any_byte_is(std::uint64_t word, std::uint8_t byte) { return any_byte_below(word ^ (kEveryByte * byte), 1); }
// The high bit of every byte that is `byte`, and of no other.
constexpr std::uint64_t bytes_equal(std::uint64_t word, std::uint8_t byte) {
  constexpr std::uint64_t kLowBits = ~kEveryHighBit;
  const std::uint64_t differ = word ^ (kEveryByte * byte);
  return ~(((differ & kLowBits) + kLowBits) | differ) & kEveryHighBit;
}
// How many bytes have their high bit set in a word of bytes_equal.
constexpr unsigned count_marked(std::uint64_t marks) { return static_cast<unsigned>(((marks >> 7) * kEveryByte) >> 56); }

// The index of the first byte at or after `from` that `Pick` picks, or the
// text's size: Pick::in_word tells whether any of eight bytes is picked,
// Pick::is whether one is, so that plain runs are passed eight at a time.
template <typename Pick>
std::size_t find_picked(std::string_view text, std::size_t from) {
  std::size_t at = from;
  for (; text.size() - at >= sizeof(std::uint64_t); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    if (Pick::in_word(word)) break;
  }
  for (; at < text.size(); ++at) {
    if (Pick::is(text[at])) return at;
  }
  return at;
}

// A control byte: 0 to 31, and 127.
struct ControlByte {
  static constexpr bool is(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }
  static constexpr bool in_word(std::uint64_t word) { return any_byte_below(word, 32) || any_byte_is(word, 127); }
};

// `text` with each control byte (0 to 31, and 127) written as \xNN in
// upper-case hex, so that a line shows what it holds and moves no cursor.
std::string escaped_controls(std::string_view text);
// The same, appended to `out`.
void append_escaped_controls(std::string& out, std::string_view text);
// `text` with each ESC byte written as \x1B, every other byte as it is.
std::string escaped_escapes(std::string_view text);

}  // namespace quorc
