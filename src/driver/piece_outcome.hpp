// What compiling one piece of the source leaves for the run to do. A piece
// is compiled apart from the run, in a fresh state, so that pieces can be
// compiled side by side; whatever depends on the run (the macro file's name,
// the files written, the console) is kept here in source order, to be done
// by the run once it knows the piece was compiled as the whole source would
// have compiled it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diag/diagnostics.hpp"

namespace quorc {

enum class PieceEventKind : std::uint8_t {
  record,      // a macro compiled: its record
  macro_file,  // a $MACRO_FILE directive: the name as written
};

struct PieceEvent {
  PieceEventKind kind = PieceEventKind::record;
  std::size_t reports_before = 0;  // held reports made before it
  Position position;               // where the run was, its lines counted from the piece's start
  std::string text;                // the macro's name, or the macro file name as written
  std::size_t bytes_end = 0;       // a record's bytes end there in record_bytes
};

struct PieceOutcome {
  std::vector<HeldReport> reports;          // in order, lines counted from the piece's start
  std::vector<PieceEvent> events;           // in order
  std::vector<std::uint8_t> record_bytes;   // the records, one after the other
  std::uint32_t lines = 0;                  // source lines read
  bool ended_at_piece = false;              // stopped before the first line of a later piece
  std::size_t end_piece = 0;                // that piece
  Position final_position;                  // where the compile was when it ended
  bool abandoned = false;                   // cut short: it says nothing of the source
};

}  // namespace quorc
