// The end of a run's diagnostics stream: the source lines its reports point
// at, read once more from the source, and the stream in the form asked for.
#pragma once

namespace quorc {

struct Run;

// Writes the stream of the run to standard error when it was asked for,
// once: a second call writes nothing.
void write_diagnostics_stream(Run& run);

}  // namespace quorc
