#include "driver/output_files.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "diag/diagnostics.hpp"
#include "diag/errors.hpp"
#include "driver/diagnostic_stream.hpp"
#include "driver/run_state.hpp"
#include "io/dos_path.hpp"
#include "io/process.hpp"
#include "mac/record.hpp"
#include "mac/record_walk.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// Names that other runs, or files left by a killed one, may hold already.
constexpr int kTempNameAttempts = 100;
constexpr std::size_t kCopyChunkBytes = 32768;
// Links followed to the file a dangling one names, as many as the host follows.
constexpr int kMaxLinkHops = 40;
// How long a run waits between tries for the lock of a library another run
// adds to; a stop signal is looked for after each try.
constexpr std::chrono::milliseconds kLockRetry{2};
constexpr std::string_view kTempSuffix = ".tmp";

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

// A file that does not exist yet, in its directory's real path; as given
// when even the directory is missing, which its creation then finds.
std::string in_real_directory(const io::FileHook& hook, const std::string& host) {
  std::string resolved;
  const HostPathParts parts = split_host_path(host);
  if (io::real_path(hook, parts.directory.empty() ? "." : parts.directory, resolved) != io::kOk) return host;
  if (resolved.back() != '/') resolved += '/';
  return resolved + parts.name;
}

// Where the output finally goes: an existing file by its real path, so that a
// symbolic link stays a link and the file it leads to is replaced; a new file
// in its directory's real path, after any links that lead to it (a dangling
// link names the file to create). None for a loop of links.
std::optional<std::string> resolved_target(const io::FileHook& hook, const std::string& host) {
  std::string path = host;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    std::string resolved;
    if (io::real_path(hook, path, resolved) == io::kOk) return resolved;
    std::string link;
    if (io::read_link(hook, path, link) != io::kOk || link.empty()) return in_real_directory(hook, path);
    path = link.front() == '/' ? link : split_host_path(path).directory + link;
  }
  return std::nullopt;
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

// The temporary file's name for the given attempt: ".<name>.<pid>.<n>.tmp".
std::string temp_name(const PendingOutput& output, int attempt) {
  const HostPathParts parts = split_host_path(output.target);
  return parts.directory + "." + parts.name + "." + decimal(static_cast<unsigned long>(io::process_id())) + "." +
         decimal(static_cast<unsigned long>(attempt)) + std::string(kTempSuffix);
}

// The process id in a name of this compiler's temporary files,
// ".<name>.<pid>.<n>.tmp"; none for any other name.
std::optional<long> temp_owner(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kTempSuffix)) return std::nullopt;
  name.remove_suffix(kTempSuffix.size());
  const auto digits_before_dot = [&name]() -> std::optional<std::string_view> {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view digits = name.substr(dot + 1);
    name = name.substr(0, dot);
    const bool all_digits = !digits.empty() && digits.size() <= 9 &&
                            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    return all_digits ? std::optional(digits) : std::nullopt;
  };
  if (!digits_before_dot()) return std::nullopt;
  const std::optional<std::string_view> pid = digits_before_dot();
  if (!pid || name.size() < 2) return std::nullopt;  // the dot and at least one character of the target's name
  long id = 0;
  for (const char c : *pid) id = id * 10 + (c - '0');
  return id;
}

// Whether the file holds what this compiler writes: nothing yet, or bytes
// that begin as a record does.
bool holds_records(const io::FileHook& hook, const std::string& path) {
  io::FileHandle handle;
  io::FileInfo info;
  if (io::file_open_regular(hook, path, handle, info) != io::kOk) return false;
  std::array<std::uint8_t, 2> start{};
  std::size_t count = 0;
  const bool read = io::file_read(hook, handle, start, count) == io::kOk;
  io::file_close(hook, handle);
  // The signature, low byte first.
  return read && (count == 0 || (count == start.size() && start[0] == (mac::kSignature & 0xFF) &&
                                 start[1] == (mac::kSignature >> 8)));
}

// Removes from the directory the temporary files of this compiler's runs
// that were killed before they could: a name of its pattern, a process of
// that id that no longer exists, a regular file of this user that holds
// records or nothing. Anything else, another program's file above all,
// stays. Done once per directory in a run; what cannot be looked at stays.
void sweep_killed_runs_temps(Run& run, const std::string& directory) {
  std::vector<std::string>& swept = run.outputs.swept;
  if (std::find(swept.begin(), swept.end(), directory) != swept.end()) return;
  swept.push_back(directory);
  const io::FileHook& hook = run.file_hook;
  std::vector<std::string> names;
  if (io::list_directory(hook, directory.empty() ? "." : directory, ".", kTempSuffix, names) != io::kOk) return;
  for (const std::string& name : names) {
    const std::optional<long> owner = temp_owner(name);
    if (!owner || *owner == io::process_id() || io::process_exists(*owner)) continue;
    const std::string path = directory + name;
    io::FileInfo info;
    if (io::entry_info(hook, path, info) != io::kOk || !info.regular || info.owner != io::effective_user()) continue;
    if (holds_records(hook, path)) io::path_remove(hook, path);
  }
}

// Creates the temporary file beside the target: without a name where the
// file system allows it, so that a killed run leaves nothing behind; else
// under a name no other run uses, once the names that killed runs left in
// that directory are gone.
bool create_temp(Run& run, PendingOutput& output) {
  const io::FileHook& hook = run.file_hook;
  const std::string directory = split_host_path(output.target).directory;
  const io::Status unnamed = io::file_create_unnamed(hook, directory, output.handle);
  if (unnamed == io::kOk) {
    output.named = false;
    return true;
  }
  if (unnamed != EOPNOTSUPP) return false;
  sweep_killed_runs_temps(run, directory);
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    output.temp = temp_name(output, attempt);
    const io::Status status = io::file_create_new(hook, output.temp, output.handle);
    if (status != EEXIST) return status == io::kOk;
  }
  return false;
}

// Gives an unnamed temporary file a name no other run uses, for the move.
bool name_temp(const io::FileHook& hook, PendingOutput& output) {
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    const std::string name = temp_name(output, attempt);
    const io::Status status = io::file_link(hook, output.handle, name);
    if (status == EEXIST) continue;
    if (status != io::kOk) return false;
    output.temp = name;
    output.named = true;
    return true;
  }
  return false;
}

// Opens the target that records are added to and takes its lock, waiting
// while another run adds to it. A target that run replaced meanwhile is
// opened and locked anew, so that its records are the ones copied. Where the
// file system has no locks the addition goes on without: the last run's
// result wins then, as for replacing runs.
bool lock_library(Run& run, PendingOutput& output) {
  const io::FileHook& hook = run.file_hook;
  for (;;) {
    io::FileInfo opened;
    if (io::file_open_regular(hook, output.target, output.library, opened) != io::kOk) return false;
    io::Status locked = io::kOk;
    while ((locked = io::file_lock(hook, output.library)) == EWOULDBLOCK) {
      stop_if_signalled(run);
      std::this_thread::sleep_for(kLockRetry);
    }
    if (locked == EBADF || locked == ENOLCK || locked == EOPNOTSUPP || locked == EINVAL) return true;
    io::FileInfo now;
    const bool looked = locked == io::kOk && io::path_info(hook, output.target, now) == io::kOk;
    if (looked && same_file(now, opened)) return true;
    io::file_close(hook, output.library);
    if (!looked) return false;
  }
}

// Copies the locked target into the temporary file, making sure on the way
// that it holds nothing but whole records.
bool copy_existing_records(const io::FileHook& hook, PendingOutput& output) {
  std::vector<std::uint8_t> chunk(kCopyChunkBytes);
  mac::RecordWalk walk;
  bool copied = true;
  for (std::size_t count = chunk.size(); copied && count == chunk.size();) {
    copied = io::file_read(hook, output.library, chunk, count) == io::kOk;
    const std::span<const std::uint8_t> read(chunk.data(), count);
    copied = copied && mac::walk_records(walk, read) && write_whole(hook, output.handle, read);
    output.whole_size += count;
  }
  return copied && mac::walk_ends_on_a_record(walk);
}

// Ends the lock of an added-to target; the file itself was only read.
void release_library(const io::FileHook& hook, PendingOutput& output) {
  if (output.library.fd >= 0) io::file_close(hook, output.library);
}

// Closes the temporary file if it is open and removes it, if it has a name;
// the lock of an added-to target ends. Needs no memory.
void drop_temp(const io::FileHook& hook, PendingOutput& output) {
  if (output.handle.fd >= 0) io::file_close(hook, output.handle);
  if (output.named) io::path_remove(hook, output.temp);
  release_library(hook, output);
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
  if (whole && !output.named) whole = name_temp(hook, output);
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
  const std::optional<std::string> resolved = resolved_target(hook, io::host_path(hook, dos_path, io::PathUse::create));
  if (!resolved) return nullptr;
  const std::string& target = *resolved;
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
  if (use == OutputUse::append && !lock_library(run, output)) {
    release_library(hook, output);
    return nullptr;
  }
  if (!create_temp(run, output)) {
    release_library(hook, output);
    return nullptr;
  }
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
    if (output.record_added && replace_target(run, output)) {
      release_library(run.file_hook, output);
      continue;
    }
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
  end_cut_stream(run);
  io::end_by_signal(signal_number);
}

}  // namespace quorc
