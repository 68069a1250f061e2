// The words of a recovered source: names made up for variables and labels,
// and literals written so that the compiler reads back the very bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "lang/keys.hpp"
#include "lang/real.hpp"
#include "lang/types.hpp"
#include "scan/scanner.hpp"

namespace quorc::dis {

// The longest text a string literal may hold between its quotes: the
// scanner's longest string token less the two quotes.
inline constexpr std::size_t kStringTextMax = kStringTokenMax - 2;

// A variable named by its type and slot: S1, I2, R3, C4.
std::string variable_name(TypeCode type, std::size_t slot);
void append_variable_name(std::string& out, TypeCode type, std::size_t slot);

// A label named by the code address it stands at: L0005.
std::string label_name(std::size_t address);

// A string literal whose value is `characters`: readable escapes when they
// fit, else the raw characters; none when no literal of this compiler's
// length could hold them.
std::optional<std::string> string_literal_text(std::span<const std::uint8_t> characters);

// A key as a source writes it in angle brackets; none for two bytes no key has.
std::optional<std::string> key_literal(KeyCode key);

// The literals of the keys met so far, by a hash of their bytes, one for
// each hash: a file binds a few keys again and again, and each literal takes
// a search of the key table.
struct KeyLiterals {
  struct Known {
    KeyCode key;
    bool set = false;
    std::optional<std::string> text;
  };
  std::array<Known, 256> known;
};

// key_literal of the key, worked out once for each key that is met again
// before another takes its place.
const std::optional<std::string>& key_literal(KeyLiterals& keys, KeyCode key);

}  // namespace quorc::dis
