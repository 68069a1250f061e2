// The compiled macro files a run writes. Each is written to a temporary file
// beside its target, unnamed where the file system allows it, and moved over
// the target in one step when the run ends, so that no reader ever sees half
// a record, a run that is stopped leaves the previous file whole, and
// concurrent runs leave one complete result. An added-to file is locked
// against other runs' additions, then checked to be a compiled macro file
// and copied into the temporary file; the lock ends with the move, so that
// runs adding to one library at once each add their records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diag/diagnostics.hpp"
#include "io/file_io.hpp"

namespace quorc {

struct Run;

// Records go out in writes of about this many bytes, so that a run makes far
// fewer system calls than it writes records and the system takes the file
// in large pieces: a file of many megabytes written 32 KB at a time costs
// the system a third more time than written in pieces of a megabyte. A
// record of the largest code fits many times; a larger one would make the
// buffer grow rather than split.
inline constexpr std::size_t kOutputBufferBytes = std::size_t{1} << 20u;

enum class OutputUse {
  create,  // the file is made anew; what it held before does not count
  append,  // the records go after those of the existing file
};

// A record waiting in an output's buffer.
struct BufferedRecord {
  std::size_t end = 0;  // offset in the buffer just past its last byte
  Position position;    // where the run was when it was added: a failed write is reported there
};

struct PendingOutput {
  std::string dos_path;           // the name the run gave it first
  std::string target;             // host path the temporary file replaces
  std::string temp;               // host path of the temporary file, in the target's directory
  io::FileHandle handle;          // open on the temporary file
  bool named = true;              // the temporary file has that path (else it has no name yet)
  io::FileHandle library;         // an added-to target, open and locked until the move
  std::uint64_t whole_size = 0;   // bytes of whole records in the temporary file
  std::vector<std::uint8_t> buffer;      // whole records not yet written to the temporary file
  std::vector<BufferedRecord> records;   // those records, in order
  bool record_added = false;      // a record of this run reached the temporary file
  bool write_failed = false;      // bytes after whole_size are part of a failed record
};

struct OutputFiles {
  std::vector<PendingOutput> pending;  // in the order the run first wrote to them
  std::vector<std::string> swept;      // directories cleared of killed runs' temporary files
};

// The pending output the file name means: one this run already writes, or a
// new temporary file for the target. An append first waits for the lock of
// the target, looking for a stop signal while it waits. The first output
// into a directory removes the temporary files that killed runs of this
// compiler left there. Empty when the target may not be
// written: it is the source, it is no regular file, it cannot be written, or
// (for an append) it is missing or no compiled macro file.
PendingOutput* open_output(Run& run, std::string_view dos_path, OutputUse use);

// Adds one record's parts to the output's buffer, writing the buffer out
// first when the record would not fit; false when that write failed, which
// is reported as error 102 and leaves the records it did not put in the
// file whole out of what reaches the target.
bool add_record(Run& run, PendingOutput& output, std::span<const std::span<const std::uint8_t>> parts);

// The end of the run: every temporary file that received a record replaces
// its target; error 102 for one that cannot, which leaves the target as it
// was. No temporary file is left.
void commit_outputs(Run& run);

// Removes every temporary file; the targets stay as they were.
void discard_outputs(Run& run);

// The files that the sources of one command line write, compiled side by
// side: each target with the first source, in command-line order, that
// opened it. Targets are told apart ignoring case, as a later run would find
// a file whose name differs only in case.
struct OutputClaim {
  std::size_t source = 0;
  std::string target;       // as resolved
  std::string source_name;  // as the console shows it
};

struct OutputClaims {
  std::mutex mutex;
  std::map<std::string, OutputClaim> by_target;
  // The sources of the command line, which no source writes: by their path
  // ignoring case, the name the console shows.
  std::map<std::string, std::string> sources;
};

// Names a source of the command line (as the console shows it) as no
// source's output; one that does not exist names nothing.
void claim_source(OutputClaims& claims, const io::FileHook& hook, const std::string& shown_name);

// Before the outputs of one of several sources replace their targets, once
// every earlier source has opened what it writes: an output whose target an
// earlier source claimed, or that is a source of the command line, is
// dropped with error 102, the reason going to standard error with the gnu
// form of diagnostics.
void refuse_claimed_outputs(Run& run);

// What a run that stops by throwing is left by: when several sources are
// compiled at once, the one that owns them all removes every temporary file.
struct StopRequest {
  int signal_number = 0;
};

// A pending SIGINT or SIGTERM ends the process by that signal, after the
// temporary files are removed; or throws StopRequest when the run says so.
void stop_if_signalled(Run& run);

}  // namespace quorc
