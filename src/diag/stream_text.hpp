// The text of the diagnostics stream as it is built, in either form: bytes
// copied into room that grows, without the checks and calls of a string's
// every append, for a stream may hold a diagnostic for every few lines of a
// long source.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace quorc {

struct StreamText {
  std::string room;      // what is written is its first `size` bytes
  std::size_t size = 0;
};

// The next `count` bytes of the text, for the caller to fill.
inline char* take_room(StreamText& text, std::size_t count) {
  if (text.room.size() - text.size < count) text.room.resize(std::max(2 * text.room.size(), text.size + count));
  char* at = text.room.data() + text.size;
  text.size += count;
  return at;
}

inline void add(StreamText& text, std::string_view part) {
  if (!part.empty()) std::memcpy(take_room(text, part.size()), part.data(), part.size());
}
inline void add(StreamText& text, char c) { *take_room(text, 1) = c; }
inline void add_repeated(StreamText& text, std::size_t count, char c) {
  if (count != 0) std::memset(take_room(text, count), c, count);
}

// The decimal digits of a number, without leading zeros.
struct Digits {
  std::array<char, 20> chars{};
  std::size_t first = 20;  // chars[first] onwards
};
inline Digits digits_of(std::uint64_t value) {
  Digits digits;
  do {
    digits.chars[--digits.first] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return digits;
}
inline std::string_view shown(const Digits& digits) {
  return {digits.chars.data() + digits.first, digits.chars.size() - digits.first};
}
inline void add_decimal(StreamText& text, std::uint64_t value) { add(text, shown(digits_of(value))); }

inline std::string_view written(const StreamText& text) { return {text.room.data(), text.size}; }

// The stream is written in blocks of about this size, once one is full.
inline constexpr std::size_t kWriteBlock = std::size_t{1} << 16;

inline StreamText stream_text() {
  StreamText text;
  text.room.resize(2 * kWriteBlock);
  return text;
}

// Writes what the text holds and empties it.
inline void write_out(std::ostream& err, StreamText& text) {
  err.write(text.room.data(), static_cast<std::streamsize>(text.size));
  text.size = 0;
}

}  // namespace quorc
