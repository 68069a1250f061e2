// A large source is compiled in pieces side by side. The source is read
// ahead and cut where a line begins a macro; each piece is compiled on a
// worker thread as if the source began there. The run takes each piece's
// outcome in source order, but only where the piece before it stopped
// exactly at its start, between macros: there the fresh start and the
// whole-source compile are in the same state but for the line count, which
// the run adds. Wherever that does not hold the piece's outcome is dropped,
// so the output, the console and the exit status are those of compiling
// the source in one pass.
#pragma once
#include <cstddef>

namespace quorc {

struct Run;

struct PiecePlan {
  std::size_t piece_bytes = 0;  // the size a piece is cut at; 0: the usual size, for large sources only
  unsigned workers = 0;         // threads compiling pieces; 0: one fewer than the processors the run may use, at most 8
  bool one_pass = false;        // never in pieces, whatever the size
};

// Compiles the opened source to its end or its first error, in pieces when
// it is large enough and nothing asks for the statements one by one.
void compile_source(Run& run);

}  // namespace quorc
