/*
 * Checks record layout however the bytes are split: one RecordWalk carries the state between
 * calls, and a closing query tells whether they stopped between records.
 */
#include "driver/record_walk.hpp"

#include <algorithm>

namespace quorc {

namespace {

// The code length of a complete header, or 0 when it is no record header.
std::size_t code_length_of(const std::array<std::uint8_t, kHeaderBytes>& header) {
  const auto word_at = [&header](std::size_t at) {
    return static_cast<std::size_t>(header[at]) | static_cast<std::size_t>(header[at + 1]) << 8u;
  };
  if (word_at(0) != kMacroSignature) return 0;
  const std::size_t length = word_at(kCodeLengthOffset);
  // A length too short for the prefix also answers 0, which the walk takes as broken.
  return length < kCodePrefixBytes ? 0 : length;
}

}  // namespace

bool walk_records(RecordWalk& walk, std::span<const std::uint8_t> piece) {
  while (!piece.empty() && !walk.broken) {
    if (walk.code_left > 0) {
      const std::size_t skipped = std::min(walk.code_left, piece.size());
      walk.code_left -= skipped;
      piece = piece.subspan(skipped);
      continue;
    }
    // A split header is gathered over calls: with 10 of 17 bytes seen and 3 arriving, the count
    // becomes 13 and the loop ends.
    const std::size_t taken = std::min(kHeaderBytes - walk.header_seen, piece.size());
    std::copy_n(piece.begin(), taken, walk.header.begin() + static_cast<std::ptrdiff_t>(walk.header_seen));
    walk.header_seen += taken;
    piece = piece.subspan(taken);
    if (walk.header_seen < kHeaderBytes) break;
    walk.code_left = code_length_of(walk.header);
    walk.header_seen = 0;
    walk.broken = walk.code_left == 0;
  }
  return !walk.broken;
}

bool walk_ends_on_a_record(const RecordWalk& walk) {
  // A file cut inside a header or its code leaves one count above zero.
  return !walk.broken && walk.header_seen == 0 && walk.code_left == 0;
}

}  // namespace quorc
