// Walks the bytes of a compiled macro file record by record as they arrive
// in pieces: every record is a 17-byte header that begins with the signature
// 16 AA and gives the code length N (at least the code prefix), followed by
// N bytes of code. Used to make sure that a file is a compiled macro file
// before records are added to it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codegen/code.hpp"

namespace quorc {

struct RecordWalk {
  std::array<std::uint8_t, kHeaderBytes> header{};
  std::size_t header_seen = 0;  // bytes of the current record's header taken so far
  std::size_t code_left = 0;    // bytes of the current record's code still to come
  bool broken = false;          // the bytes left the record layout; stays so
};

// Takes the next piece of the file; false once the bytes have broken the layout.
bool walk_records(RecordWalk& walk, std::span<const std::uint8_t> piece);

// True when every byte taken belongs to a whole record (none taken included).
bool walk_ends_on_a_record(const RecordWalk& walk);

}  // namespace quorc
