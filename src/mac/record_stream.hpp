// The records of a compiled macro file read in pieces, one at a time, in
// memory that holds one piece and one record however long the file is: what
// decode_records makes of the whole file, record by record, the break of the
// layout included. The layout is that of record.hpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "mac/record.hpp"

namespace quorc::mac {

// Reads the next bytes of the file into `area`: false when the read failed;
// else `count` is how many it put there, 0 at the end of the file.
using ReadPiece = std::function<bool(std::span<std::uint8_t> area, std::size_t& count)>;

// The bytes read ahead at most, beyond the record being decoded.
inline constexpr std::size_t kReadAhead = std::size_t{1} << 18;

struct RecordStream {
  ReadPiece read;
  std::vector<std::uint8_t> buffer;  // the bytes read that no record took yet, from `start` to `end`
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t offset = 0;            // where in the file buffer[start] stands
  bool at_end = false;               // the file has no bytes after `end`
  bool failed = false;               // a read failed; the stream ends there
};

// The next record, viewing the stream's buffer until the next call; or where
// the layout breaks, after which the stream ends; or neither, at the end of
// the file or after a read failed (then `failed`).
NextRecord read_record(RecordStream& stream);

}  // namespace quorc::mac
