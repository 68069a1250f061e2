#include "driver/output_files.hpp"

#include <cerrno>
#include <utility>

#include "diag/diagnostics.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "io/dos_path.hpp"
#include "io/process.hpp"
#include "mac/record_walk.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// Names that other runs, or files left by a killed one, may hold already.
constexpr int kTempNameAttempts = 100;
constexpr std::size_t kCopyChunkBytes = 32768;
// Records go out in writes of about this many bytes, so that a run makes far
// fewer system calls than it writes records. A record of the largest code
// fits; a larger one would make the buffer grow rather than split.
constexpr std::size_t kOutputBufferBytes = 32768;

struct HostPathParts {
  std::string directory;  // through the last '/', or empty
  std::string name;
};

// Splits a host path after its last '/'.
HostPathParts split_host_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {{}, std::string(path)};
  return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

// Where the output finally goes: an existing file by its real path, so that a
// symbolic link stays a link and the file it leads to is replaced; a new file
// in its directory's real path. As given when even the directory is missing.
std::string resolved_target(const io::FileHook& hook, const std::string& host) {
  std::string resolved;
  if (io::real_path(hook, host, resolved) == io::kOk) return resolved;
  const HostPathParts parts = split_host_path(host);
  if (io::real_path(hook, parts.directory.empty() ? "." : parts.directory, resolved) != io::kOk) return host;
  if (resolved.back() != '/') resolved += '/';
  return resolved + parts.name;
}

// True when the path names the very file being compiled.
bool is_the_source(const Run& run, const io::FileInfo& info) { return same_file(info, run.source_info); }

// An existing target is replaced only when it is a regular file other than
// the source that this process could write anyway.
bool may_replace(const Run& run, const std::string& target, const io::FileInfo& info) {
  return info.regular && !is_the_source(run, info) && io::path_writable(run.file_hook, target) == io::kOk;
}

// Writes all of `bytes`; a short write counts as a failure.
bool write_whole(const io::FileHook& hook, const io::FileHandle& handle, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  return io::file_write(hook, handle, bytes, written) == io::kOk && written == bytes.size();
}

// Creates the temporary file beside the target under a name no other run uses.
bool create_temp(const io::FileHook& hook, PendingOutput& output) {
  const HostPathParts parts = split_host_path(output.target);
  const std::string stem = parts.directory + "." + parts.name + "." + std::to_string(io::process_id()) + ".";
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    output.temp = stem + std::to_string(attempt) + ".tmp";
    const io::Status status = io::file_create_new(hook, output.temp, output.handle);
    if (status != EEXIST) return status == io::kOk;
  }
  return false;
}

// Copies the existing target into the temporary file, making sure on the way
// that it holds nothing but whole records.
bool copy_existing_records(const io::FileHook& hook, PendingOutput& output) {
  io::FileHandle existing;
  io::FileInfo info;
  if (io::file_open_regular(hook, output.target, existing, info) != io::kOk) return false;
  std::vector<std::uint8_t> chunk(kCopyChunkBytes);
  mac::RecordWalk walk;
  bool copied = true;
  for (std::size_t count = chunk.size(); copied && count == chunk.size();) {
    copied = io::file_read(hook, existing, chunk, count) == io::kOk;
    const std::span<const std::uint8_t> read(chunk.data(), count);
    copied = copied && mac::walk_records(walk, read) && write_whole(hook, output.handle, read);
    output.whole_size += count;
  }
  const bool closed = io::file_close(hook, existing) == io::kOk;
  return copied && closed && mac::walk_ends_on_a_record(walk);
}

// Closes the temporary file if it is open and removes it.
void drop_temp(const io::FileHook& hook, PendingOutput& output) {
  if (output.handle.fd >= 0) io::file_close(hook, output.handle);
  io::path_remove(hook, output.temp);
}

// Beside other sources: the target is this source's unless an earlier one
// claimed it first.
void claim_target(Run& run, const std::string& target) {
  if (run.claims == nullptr) return;
  const std::lock_guard lock(run.claims->mutex);
  const auto [claim, added] = run.claims->by_target.try_emplace(upcased(target));
  if (added || run.source_index < claim->second.source) {
    claim->second = {run.source_index, target, upcased(*run.diag.source_name)};
  }
}

// Cuts a failed record off, closes the temporary file and moves it over the
// target; false when that cannot be done with whole records only.
bool replace_target(Run& run, PendingOutput& output) {
  const io::FileHook& hook = run.file_hook;
  bool whole = !output.write_failed || io::file_truncate(hook, output.handle, output.whole_size) == io::kOk;
  whole = io::file_close(hook, output.handle) == io::kOk && whole;
  // The target is looked at again: it may have been replaced while the run went on.
  io::FileInfo info;
  if (whole && io::path_info(hook, output.target, info) == io::kOk && is_the_source(run, info)) return false;
  return whole && io::path_rename(hook, output.temp, output.target) == io::kOk;
}

}  // namespace

PendingOutput* open_output(Run& run, std::string_view dos_path, OutputUse use) {
  // The same name means the same file for the whole run; looking it up again
  // for every record would list its directories each time.
  for (PendingOutput& output : run.outputs.pending) {
    if (output.dos_path == dos_path) return &output;
  }
  // A file added to may be the output of an earlier source compiled beside
  // this one: it is read once that source is done.
  if (use == OutputUse::append && run.before_append) run.before_append();
  const io::FileHook& hook = run.file_hook;
  const std::string target = resolved_target(hook, io::host_path(hook, dos_path, io::PathUse::create));
  for (PendingOutput& output : run.outputs.pending) {
    if (output.target == target) return &output;
  }
  claim_target(run, target);
  io::FileInfo info;
  const io::Status found = io::path_info(hook, target, info);
  const bool exists = found == io::kOk;
  if (!exists && (found != ENOENT || use == OutputUse::append)) return nullptr;
  if (exists && !may_replace(run, target, info)) return nullptr;
  PendingOutput output;
  output.dos_path = dos_path;
  output.target = target;
  if (!create_temp(hook, output)) return nullptr;
  bool ready = !exists || io::file_copy_mode(hook, output.handle, info) == io::kOk;
  if (ready && use == OutputUse::append) ready = copy_existing_records(hook, output);
  if (!ready) {
    drop_temp(hook, output);
    return nullptr;
  }
  run.outputs.pending.push_back(std::move(output));
  return &run.outputs.pending.back();
}

namespace {

// The bytes of the buffered records that a write of `written` bytes put in
// the file whole.
std::size_t whole_records_within(const PendingOutput& output, std::size_t written) {
  std::size_t whole = 0;
  for (const BufferedRecord& record : output.records) {
    if (record.end > written) break;
    whole = record.end;
  }
  return whole;
}

// Where the first record that did not reach the file whole was added.
Position first_lost_record(const PendingOutput& output, std::size_t whole) {
  for (const BufferedRecord& record : output.records) {
    if (record.end > whole) return record.position;
  }
  return output.records.back().position;
}

// Writes the buffered records to the temporary file, then looks for a stop
// signal: the flushes and the top-level tokens are where a run polls for one,
// not every record. A failed write keeps the records it put in the file
// whole, reports error 102 where the first lost record was added, and makes
// every later write fail.
bool flush_output(Run& run, PendingOutput& output) {
  if (output.write_failed) return false;
  if (output.buffer.empty()) return true;
  std::size_t written = 0;
  const bool ok = io::file_write(run.file_hook, output.handle, output.buffer, written) == io::kOk &&
                  written == output.buffer.size();
  const std::size_t whole = ok ? written : whole_records_within(output, written);
  output.whole_size += whole;
  if (whole != 0) output.record_added = true;
  if (!ok) {
    output.write_failed = true;
    run.diag.position = first_lost_record(output, whole);
    report(run.diag, Error::output_file);
  }
  output.buffer.clear();
  output.records.clear();
  if (ok) stop_if_signalled(run);
  return ok;
}

}  // namespace

bool add_record(Run& run, PendingOutput& output, std::span<const std::span<const std::uint8_t>> parts) {
  if (output.write_failed) return false;
  std::size_t size = 0;
  for (const std::span<const std::uint8_t> part : parts) size += part.size();
  if (output.buffer.size() + size > kOutputBufferBytes && !flush_output(run, output)) return false;
  if (output.buffer.capacity() < kOutputBufferBytes) output.buffer.reserve(kOutputBufferBytes);
  for (const std::span<const std::uint8_t> part : parts) output.buffer.insert(output.buffer.end(), part.begin(), part.end());
  output.records.push_back({output.buffer.size(), run.diag.position});
  return true;
}

void commit_outputs(Run& run) {
  for (PendingOutput& output : run.outputs.pending) {
    // The whole records written before a failed last write still replace
    // the target.
    flush_output(run, output);
    if (output.record_added && replace_target(run, output)) continue;
    // Without a record of this run the target stays as it was; a write that
    // failed there has been reported already.
    if (output.record_added) report(run.diag, Error::output_file);
    drop_temp(run.file_hook, output);
  }
  run.outputs.pending.clear();
}

void discard_outputs(Run& run) {
  for (PendingOutput& output : run.outputs.pending) drop_temp(run.file_hook, output);
  run.outputs.pending.clear();
}

void claim_source(OutputClaims& claims, const io::FileHook& hook, const std::string& shown_name) {
  std::string resolved;
  if (io::real_path(hook, io::host_path(hook, shown_name, io::PathUse::open_existing), resolved) != io::kOk) return;
  const std::lock_guard lock(claims.mutex);
  claims.sources.try_emplace(upcased(resolved), upcased(shown_name));
}

void refuse_claimed_outputs(Run& run) {
  if (run.claims == nullptr) return;
  std::vector<PendingOutput>& pending = run.outputs.pending;
  for (auto output = pending.begin(); output != pending.end();) {
    std::string why;
    {
      const std::lock_guard lock(run.claims->mutex);
      const std::string key = upcased(output->target);
      const OutputClaim& claim = run.claims->by_target.at(key);
      if (claim.source < run.source_index) {
        why = "it is the output of " + claim.source_name + ", given earlier on the command line";
      } else if (const auto source = run.claims->sources.find(key); source != run.claims->sources.end()) {
        why = "it is the source " + source->second + ", given on the command line";
      }
    }
    if (why.empty()) {
      ++output;
      continue;
    }
    Explanation explanation;
    if (explaining(run.diag)) explanation.message = "cannot write the compiled macro file " + output->target + ": " + why;
    report(run.diag, Error::output_file, {}, std::move(explanation));
    drop_temp(run.file_hook, *output);
    output = pending.erase(output);
  }
}

void stop_if_signalled(Run& run) {
  const int signal_number = io::pending_stop_signal();
  if (signal_number == 0) return;
  if (run.stop_by_throwing) throw StopRequest{signal_number};
  discard_outputs(run);
  io::end_by_signal(signal_number);
}

}  // namespace quorc
