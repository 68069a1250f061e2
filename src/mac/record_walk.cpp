/*
 * Follows the record layout through chunks cut anywhere, alternating between two states kept in
 * RecordWalk: gathering a header, then skipping the code_left bytes it announced.
 */
#include "mac/record_walk.hpp"

#include <algorithm>

namespace quorc::mac {

bool walk_records(RecordWalk& walk, std::span<const std::uint8_t> chunk) {
  while (!chunk.empty() && !walk.broken) {
    if (walk.code_left > 0) {
      const std::size_t skipped = std::min(walk.code_left, chunk.size());
      walk.code_left -= skipped;
      chunk = chunk.subspan(skipped);
      continue;
    }
    const std::size_t taken = std::min(kHeaderBytes - walk.header_seen, chunk.size());
    std::copy_n(chunk.begin(), taken, walk.header.begin() + static_cast<std::ptrdiff_t>(walk.header_seen));
    walk.header_seen += taken;
    chunk = chunk.subspan(taken);
    // The chunk ended inside the header; header_seen keeps the place for the next call, and a
    // nonzero value means the file cannot end here.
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
