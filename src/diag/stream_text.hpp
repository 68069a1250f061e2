// The text of the diagnostics stream as it is built, in either form: bytes
// copied into room that grows, without the checks and calls of a string's
// every append, for a stream may hold a diagnostic for every few lines of a
// long source.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "lang/real.hpp"  // write_digits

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

// How many decimal digits a number has.
inline std::size_t decimal_digits(std::uint64_t value) {
  std::size_t digits = 1;
  for (; value >= 100; value /= 100) digits += 2;
  return value >= 10 ? digits + 1 : digits;
}

// Room taken at once for a piece whose bytes were counted first, filled in
// order by the puts below, each of which asks nothing.
struct Room {
  char* at;
};
inline Room room_for(StreamText& text, std::size_t count) { return {take_room(text, count)}; }
inline void put(Room& room, std::string_view part) { room.at = std::copy(part.begin(), part.end(), room.at); }
inline void put(Room& room, char c) { *room.at++ = c; }
inline void put_repeated(Room& room, std::size_t count, char c) { room.at = std::fill_n(room.at, count, c); }
// A number of `digits` digits (its decimal_digits), without leading zeros.
inline void put_decimal(Room& room, std::uint64_t value, std::size_t digits) {
  room.at += digits;
  write_digits(value, room.at);
}

// Adds a number in decimal, without leading zeros.
inline void add_decimal(StreamText& text, std::uint64_t value) {
  const std::size_t digits = decimal_digits(value);
  Room room = room_for(text, digits);
  put_decimal(room, value, digits);
}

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
