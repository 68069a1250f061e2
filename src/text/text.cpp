/*
 * Changes the case of text, cuts it, and writes chosen bytes as \xNN. The escaping functions share
 * one loop, and the picker type given to it alone decides which bytes change. Neither picker takes
 * a backslash, so escaped text cannot be reliably turned back.
 */
#include "text/text.hpp"

namespace quorc {

void upcase_text(std::string& text) {
  for (char& c : text) c = upcase_char(c);
}

std::string upcased(std::string_view text) {
  std::string copy(text);
  upcase_text(copy);
  return copy;
}

std::string cut(std::string_view text, std::size_t max) {
  return std::string(first_chars(text, max));
}

std::string decimal(unsigned long value) { return std::to_string(value); }

namespace {

struct EscapeByte {
  static constexpr bool is(char c) { return c == kEscape; }
  // Must agree with is: find_picked passes over eight bytes at once when this is false.
  static constexpr bool in_word(std::uint64_t word) { return any_byte_is(word, kEscape); }
};

// Appends `text` with each byte that `Pick` picks written as \xNN; the runs
// between such bytes are appended whole.
template <typename Pick>
void append_escaped_where(std::string& shown, std::string_view text) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::size_t run = 0;
  for (std::size_t at = find_picked<Pick>(text, 0); at < text.size(); at = find_picked<Pick>(text, at + 1)) {
    shown.append(text, run, at - run);
    const auto byte = static_cast<unsigned char>(text[at]);
    shown += "\\x";
    // ESC is 27: 27 >> 4 gives 1 and 27 & 15 gives 11, so it becomes \x1B.
    shown += kHexDigits[byte >> 4];
    shown += kHexDigits[byte & 15];
    run = at + 1;
  }
  // When the last byte was picked, run equals the text's size and this appends nothing.
  shown.append(text, run);
}

// `text` with each byte that `Pick` picks written as \xNN.
template <typename Pick>
std::string escaped_where(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  append_escaped_where<Pick>(shown, text);
  return shown;
}

}  // namespace

std::string escaped_controls(std::string_view text) { return escaped_where<ControlByte>(text); }
void append_escaped_controls(std::string& out, std::string_view text) { append_escaped_where<ControlByte>(out, text); }
std::string escaped_escapes(std::string_view text) { return escaped_where<EscapeByte>(text); }

}  // namespace quorc
