// Walks the bytes of a compiled macro file record by record as they arrive
// in chunks, without holding more than one header: the check that a file is
// a compiled macro file (empty, or whole records from the first byte to the
// last) before records are added to it. The layout is that of record.hpp.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "mac/record.hpp"

namespace quorc::mac {

struct RecordWalk {
  std::array<std::uint8_t, kHeaderBytes> header{};
  std::size_t header_seen = 0;  // bytes of the current record's header taken so far
  std::size_t code_left = 0;    // bytes of the current record's code still to come
  bool broken = false;          // the bytes left the record layout; stays so
};

// Takes the next chunk of the file; false once the bytes have broken the layout.
bool walk_records(RecordWalk& walk, std::span<const std::uint8_t> chunk);

// True when every byte taken belongs to a whole record (none taken included).
bool walk_ends_on_a_record(const RecordWalk& walk);

}  // namespace quorc::mac
