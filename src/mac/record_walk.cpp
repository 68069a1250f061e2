#include "mac/record_walk.hpp"

#include <algorithm>

namespace quorc::mac {

bool walk_records(RecordWalk& walk, std::span<const std::uint8_t> piece) {
  while (!piece.empty() && !walk.broken) {
    if (walk.code_left > 0) {
      const std::size_t skipped = std::min(walk.code_left, piece.size());
      walk.code_left -= skipped;
      piece = piece.subspan(skipped);
      continue;
    }
    const std::size_t taken = std::min(kHeaderBytes - walk.header_seen, piece.size());
    std::copy_n(piece.begin(), taken, walk.header.begin() + static_cast<std::ptrdiff_t>(walk.header_seen));
    walk.header_seen += taken;
    piece = piece.subspan(taken);
    if (walk.header_seen < kHeaderBytes) break;
    const HeaderLayout layout = check_header(walk.header);
    walk.code_left = layout.code_length;
    walk.header_seen = 0;
    walk.broken = !layout.fault.empty();
  }
  return !walk.broken;
}

bool walk_ends_on_a_record(const RecordWalk& walk) {
  return !walk.broken && walk.header_seen == 0 && walk.code_left == 0;
}

}  // namespace quorc::mac
