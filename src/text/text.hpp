// Text helpers shared by the whole compiler. Case is ASCII only: a to z and
// A to Z, as DOS knew it. Every stored string has a fixed maximum; a longer
// value is cut when it is stored.
#pragma once
#include <cstddef>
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

// `text` with each control byte (0 to 31, and 127) written as \xNN in
// upper-case hex, so that a line shows what it holds and moves no cursor.
std::string escaped_controls(std::string_view text);
// The same, appended to `out`.
void append_escaped_controls(std::string& out, std::string_view text);
// `text` with each ESC byte written as \x1B, every other byte as it is.
std::string escaped_escapes(std::string_view text);

}  // namespace quorc
