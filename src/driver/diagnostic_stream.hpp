// The run's diagnostics stream, written as the compile goes: it reads the
// source a second time for the lines under its reports, from the file
// opened once more by name or from the text compiled in memory.
#pragma once

namespace quorc {

struct Run;

// Begins writing the stream as the compile goes, once the source is known
// and when it was asked for; a run whose reports a tool reads after it
// holds them all to the end instead.
void start_diagnostics_stream(Run& run);

// Writes what is left of the stream of the run to standard error when it
// was asked for, and its end, once: a second call writes nothing.
void write_diagnostics_stream(Run& run);

// A run cut short (a stop signal, an exception that ends it) writes no
// stream while none of it is out; once a part is, the stream is ended with
// the reports so far, so that what was written stays a whole stream.
void end_cut_stream(Run& run);

}  // namespace quorc
