// The promises of a run that compiles a source in memory, given as text and
// handing its records to an observer: shared by the tests and the in-memory
// fuzzer. Each check answers an empty text when the promise holds, else what
// was broken.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_hook.hpp"

namespace quorc::test {

// A file operation a run asked for.
struct AskedOperation {
  io::FileOp op{};
  std::string host_path;
};

// One run on `source` as T.SRC, with --diagnostics=gnu -Wall when `gnu` is set.
// Every file operation it asks for is refused and noted.
struct MemoryRun {
  int status = 0;
  std::string out;                     // standard output
  std::string err;                     // standard error
  std::vector<std::string> records;    // as handed out, in order
  std::vector<AskedOperation> asked;
};

MemoryRun run_in_memory(std::string_view source, bool gnu);

// The records of a run back to back, as a compiled macro file holds them.
std::string joined_records(const MemoryRun& run);

// The length of each line of `source` as the compiler reads it: a line ends
// in CR LF, a lone CR or a lone LF, and text after the last line end is a
// line of its own less one trailing Ctrl-Z, when anything is left.
std::vector<std::size_t> source_line_lengths(std::string_view source);

// The diagnostics stream of T.SRC on standard error, LF-ended lines: each
// diagnostic "T.SRC:<line>:<column>: error|warning: <message> [<tag>]" or a
// note, followed by its source lines; each place inside the source (in
// display columns), or at its end: the first column of the line after the
// last; the stream's first error has the console's error number, and every
// warning 30 of the console before it is there; the last line counts the
// errors and warnings. Nothing at all without a diagnostic.
std::string broken_gnu_promise(std::string_view source, std::string_view out, std::string_view err);

// Every promise of a run in memory on `source`: it asks for no file
// operation; its console keeps the console promise and nothing goes to
// standard error; each record is handed out whole and the records decode;
// after a run without error they come back from their recovered source.
// With --diagnostics=gnu the run only looks paths up, its standard output,
// status and records are the same, and standard error keeps the gnu promise.
std::string broken_memory_promise(std::string_view source);

}  // namespace quorc::test
