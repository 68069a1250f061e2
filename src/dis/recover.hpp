// Source recovery: a macro source rebuilt from a compiled macro file, such
// that compiling it gives back the same records byte for byte. A record the
// compiler could not have written is recovered up to the first place that no
// source can express, which is answered as the fault.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dis/recover_blocks.hpp"
#include "mac/record.hpp"

namespace quorc::dis {

// Where and why the recovery stopped short.
struct RecoveryFault {
  std::string macro;        // the record's name; empty for the layout of the file
  std::size_t address = 0;  // the code address, or the file offset of a header or broken layout
  std::string where;        // both as a diagnostic shows them, e.g. "A $0007"
  std::string why;
};

struct RecoveredSource {
  std::string text;                    // the source, every line ended by CR LF
  std::size_t records = 0;             // the records recovered, in full or in part
  std::optional<RecoveryFault> fault;  // the first; none when every record came back whole
};

// The source of a compiled macro file's bytes; `mac_file_name` names it in
// the $MACRO_FILE directive.
RecoveredSource recover_source(std::span<const std::uint8_t> mac_file, std::string_view mac_file_name);

// The same a record at a time, for a file read in pieces: the $MACRO_FILE
// line, then each record's macro as it comes, then the end of the file,
// where it broke if it did; each appends its text to `out`.
struct Recovery {
  std::size_t records = 0;
  std::optional<RecoveryFault> fault;  // the first
  RecoveryStore store;  // what one record's recovery keeps for the next
};
void recover_start(std::string_view mac_file_name, std::string& out);
void recover_record(Recovery& recovery, const mac::Record& record, std::string& out);
void recover_end(Recovery& recovery, const std::optional<mac::Malformed>& malformed);

}  // namespace quorc::dis
