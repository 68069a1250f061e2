/*
 * Converts between raw bytes and spaced upper-case hex text, so that a failed comparison can be
 * read byte by byte. The string form of hex goes through bytes_of and shares the span form's loop.
 */
#include "support/bytes.hpp"

#include <stdexcept>

namespace quorc::test {

std::string unhex(std::string_view hex) {
  std::string bytes;
  std::string digits;
  for (const char c : hex) {
    if (c == ' ' || c == '\n') continue;
    digits += c;
    if (digits.size() == 2) {
      bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  // A digit left without its partner means a mistyped expectation, so it throws.
  if (!digits.empty()) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

std::string hex(std::string_view bytes) { return hex(bytes_of(bytes)); }

// The span borrows the text's memory, which must outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace quorc::test
