#include "driver/diagnostic_stream.hpp"

#include <iostream>
#include <memory>
#include <string_view>

#include "diag/stream.hpp"
#include "driver/run_state.hpp"
#include "driver/version.hpp"
#include "io/byte_source.hpp"
#include "io/process.hpp"

namespace quorc {

namespace {

// The source file opened once more, for the stream alone, and closed when
// the stream no longer reads it.
struct SourceAgain {
  const io::FileHook& hook;
  io::FileHandle handle{};
  bool tried = false;
  explicit SourceAgain(const io::FileHook& file_hook) : hook(file_hook) {}
  SourceAgain(const SourceAgain&) = delete;
  SourceAgain& operator=(const SourceAgain&) = delete;
  ~SourceAgain() {
    if (handle.fd >= 0) io::file_close(hook, handle);
  }
};

// How the stream reads the source: the text compiled in memory, or the file
// by the name the command line gave, opened when the first line is wanted
// (none when it cannot be opened).
SourceOpener source_opener(Run& run) {
  if (run.settings.source_file_name.empty()) return {};
  if (run.source_text) {
    const std::string_view text = *run.source_text;
    return [text](std::uint64_t offset) -> std::optional<io::ByteSource> {
      return io::memory_bytes(text.substr(static_cast<std::size_t>(offset)));
    };
  }
  auto again = std::make_shared<SourceAgain>(run.file_hook);
  return [again, &run](std::uint64_t offset) -> std::optional<io::ByteSource> {
    if (!again->tried) {
      again->tried = true;
      io::FileInfo info;
      if (io::open_named_file(run.file_hook, run.settings.source_file_name, again->handle, info) != io::kOk) {
        again->handle = {};
      }
    }
    if (again->handle.fd < 0) return std::nullopt;
    // The source holds the file open as long as the reader that reads it.
    io::ByteSource bytes = io::file_bytes_at(again->hook, again->handle, offset);
    return [again, bytes = std::move(bytes)](std::span<std::uint8_t> area, std::span<const std::uint8_t>& out) {
      return bytes(area, out);
    };
  };
}

// Whether the stream is coloured, as --color asks.
bool colored(const Run& run) {
  switch (run.settings.color) {
    case ColorChoice::always: return true;
    case ColorChoice::never: return false;
    case ColorChoice::automatic: return run.diag.err == &std::cerr && io::standard_error_takes_color();
  }
  return false;
}

// The writer of the run's stream, made once.
StreamWriter& stream_writer(Run& run) {
  if (!run.stream_writer) {
    run.stream_writer = std::make_unique<StreamWriter>();
    StreamWriter& writer = *run.stream_writer;
    writer.style = {colored(run)};
    writer.version = kVersion;
    writer.lines.open = source_opener(run);
  }
  return *run.stream_writer;
}

}  // namespace

void start_diagnostics_stream(Run& run) {
  Diagnostics& diag = run.diag;
  if (!explaining(diag) || diag.err == nullptr || diag.stream_written || run.holds_reports) return;
  if (diag.host_path.empty()) return;
  diag.writer = &stream_writer(run);
}

void write_diagnostics_stream(Run& run) {
  Diagnostics& diag = run.diag;
  if (!explaining(diag) || diag.err == nullptr || diag.stream_written) return;
  diag.stream_written = true;
  diag.writer = &stream_writer(run);
  end_stream(diag);
}

void end_cut_stream(Run& run) {
  if (run.diag.writer == nullptr || !run.diag.writer->sent) return;
  try {
    write_diagnostics_stream(run);
  } catch (...) {  // the run ends anyway; what the stream lacks is lost with it
  }
}

}  // namespace quorc
