#include "support/memory_promises.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <sstream>
#include <utility>

#include "driver/run_compiler.hpp"
#include "mac/record.hpp"
#include "support/bytes.hpp"
#include "support/run_promises.hpp"

namespace quorc::test {

namespace {

constexpr std::string_view kSource = "T.SRC";
constexpr std::string_view kRecordsName = "T.MAC";
constexpr std::string_view kGnuOption = "--diagnostics=gnu";
constexpr std::string_view kAllWarnings = "-Wall";
constexpr char kEndOfText = 26;

// Takes a decimal number off the front of `text`.
std::optional<std::uint64_t> take_number(std::string_view& text) {
  std::size_t digits = 0;
  std::uint64_t value = 0;
  while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

// Takes `word` off the front of `text`, if it is there.
bool take(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  return true;
}

// One diagnostic line of the stream, taken apart: "T.SRC:<line>:<column>:
// error|warning|note: <message>", the first two with " [<tag>]" after the
// message, the tag an error's number or a warning's -W option.
struct GnuLine {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::string_view kind;  // "error", "warning" or "note"
  std::string_view message;
  std::string_view tag;
};

std::optional<GnuLine> parse_gnu_line(std::string_view text) {
  GnuLine gnu;
  if (!take(text, kSource) || !take(text, ":")) return std::nullopt;
  const std::optional<std::uint64_t> line = take_number(text);
  if (!line || !take(text, ":")) return std::nullopt;
  const std::optional<std::uint64_t> column = take_number(text);
  if (!column) return std::nullopt;
  gnu.line = *line;
  gnu.column = *column;
  for (const std::string_view kind : {"error", "warning", "note"}) {
    if (take(text, ": " + std::string(kind) + ": ")) gnu.kind = kind;
  }
  if (gnu.kind.empty()) return std::nullopt;
  if (gnu.kind == "note") {
    gnu.message = text;
    return gnu;
  }
  const std::size_t open = text.rfind(" [");
  if (open == std::string_view::npos || !text.ends_with(']')) return std::nullopt;
  gnu.tag = text.substr(open + 2, text.size() - open - 3);
  gnu.message = text.substr(0, open);
  return gnu;
}

// The columns a reader sees of each line: a tab moves to the next multiple of 8.
std::vector<std::size_t> display_widths(std::string_view source, const std::vector<std::size_t>& lengths) {
  std::vector<std::size_t> widths;
  std::size_t at = 0;
  for (const std::size_t length : lengths) {
    // Lines start after their predecessor's end; the line end is one or two bytes.
    std::size_t width = 0;
    for (std::size_t i = 0; i < length; ++i) width = source[at + i] == '\t' ? (width / 8 + 1) * 8 : width + 1;
    widths.push_back(width);
    at += length;
    if (at < source.size() && source[at] == '\r' && at + 1 < source.size() && source[at + 1] == '\n') {
      at += 2;
    } else {
      at += 1;
    }
  }
  return widths;
}

// Whether a place lies inside the source: on one of its lines, at most just
// past its last column; or at the end, the first column after the last line.
bool inside_source(const std::vector<std::size_t>& widths, std::uint64_t line, std::uint64_t column) {
  if (line == widths.size() + 1) return column == 1;
  return line >= 1 && line <= widths.size() && column >= 1 && column <= widths[line - 1] + 1;
}

// "N errors, M warnings" as the stream ends.
std::string count_text(std::size_t errors, std::size_t warnings) {
  return std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
         (warnings == 1 ? " warning" : " warnings");
}

std::string operation_name(io::FileOp op) {
  switch (op) {
    case io::FileOp::list: return "list";
    case io::FileOp::stat: return "stat";
    case io::FileOp::open: return "open";
    case io::FileOp::create: return "create";
    case io::FileOp::read: return "read";
    case io::FileOp::write: return "write";
    case io::FileOp::truncate: return "truncate";
    case io::FileOp::set_mode: return "set_mode";
    case io::FileOp::close: return "close";
    case io::FileOp::rename: return "rename";
    case io::FileOp::remove: return "remove";
    case io::FileOp::link: return "link";
    case io::FileOp::lock: return "lock";
  }
  return "operation " + std::to_string(static_cast<int>(op));
}

// The first operation asked for that is not a look-up: listing a directory
// or looking at a path, which the gnu form does to name the source as it is
// on disk. None asked at all, when `lookups` is false.
std::string broken_file_promise(const MemoryRun& run, bool lookups) {
  for (const AskedOperation& asked : run.asked) {
    if (lookups && (asked.op == io::FileOp::list || asked.op == io::FileOp::stat)) continue;
    return "a run in memory asked to " + operation_name(asked.op) + " " + asked.host_path;
  }
  return {};
}

// Each record handed out whole: exactly one record, and nothing else.
std::string broken_whole_records(const MemoryRun& run) {
  for (std::size_t i = 0; i < run.records.size(); ++i) {
    const mac::DecodedFile one = mac::decode_records(bytes_of(run.records[i]));
    if (one.malformed || one.records.size() != 1) {
      return "record " + std::to_string(i + 1) + " not handed out whole: " + hex(run.records[i]);
    }
  }
  return {};
}

// The promises of the plain run.
std::string broken_plain_run(const MemoryRun& run) {
  if (std::string broken = broken_file_promise(run, false); !broken.empty()) return broken;
  if (std::string broken = broken_console_promise(run.status, run.out, kSource); !broken.empty()) {
    return broken + "\n" + run.out;
  }
  if (!run.err.empty()) return "standard error without --diagnostics=gnu:\n" + run.err;
  if (std::string broken = broken_whole_records(run); !broken.empty()) return broken;
  if (run.records.empty()) return {};
  const std::string records = joined_records(run);
  if (std::string broken = broken_record_promise(records); !broken.empty()) return broken + "\n" + hex(records);
  if (run.status != kExitOk) return {};
  return broken_round_trip_promise(bytes_of(records), kRecordsName);
}

// The promises of the run with the gnu form, against the plain run's.
std::string broken_gnu_run(std::string_view source, const MemoryRun& plain, const MemoryRun& gnu) {
  if (std::string broken = broken_file_promise(gnu, true); !broken.empty()) return broken;
  if (gnu.out != plain.out) {
    return "standard output differs with --diagnostics=gnu:\n" + gnu.out + "\nwithout:\n" + plain.out;
  }
  if (gnu.status != plain.status) {
    return "status " + std::to_string(gnu.status) + " with --diagnostics=gnu, " + std::to_string(plain.status) +
           " without";
  }
  if (gnu.records != plain.records) return "the records differ with --diagnostics=gnu";
  return broken_gnu_promise(source, gnu.out, gnu.err);
}

}  // namespace

MemoryRun run_in_memory(std::string_view source, bool gnu) {
  MemoryRun run;
  RunOptions options;
  options.source_text = std::string(source);
  options.on_record = [&run](std::span<const std::uint8_t> record) {
    run.records.emplace_back(reinterpret_cast<const char*>(record.data()), record.size());
  };
  options.file_hook.before = [&run](io::FileOp op, std::string_view host_path) {
    run.asked.push_back({op, std::string(host_path)});
    return io::Status{EACCES};
  };
  std::ostringstream out;
  std::ostringstream err;
  options.err = &err;
  std::vector<std::string> params = {std::string(kSource)};
  if (gnu) {
    params.emplace_back(kGnuOption);
    params.emplace_back(kAllWarnings);
  }
  run.status = run_compiler(params, out, std::move(options));
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string joined_records(const MemoryRun& run) {
  std::string all;
  for (const std::string& record : run.records) all += record;
  return all;
}

std::vector<std::size_t> source_line_lengths(std::string_view source) {
  // The line ends are searched for by the library, not byte by byte here (a
  // fuzzer's instrumentation would make that loop cost as much as a run),
  // and each kind is searched for again only once the line start has passed it.
  const auto next = [source](std::size_t from, char c) {
    const void* found = from == source.size() ? nullptr : std::memchr(source.data() + from, c, source.size() - from);
    return found == nullptr ? source.size() : static_cast<std::size_t>(static_cast<const char*>(found) - source.data());
  };
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  std::size_t lf = next(0, '\n');
  std::size_t cr = next(0, '\r');
  while (std::min(lf, cr) != source.size()) {
    const std::size_t end = std::min(lf, cr);
    lengths.push_back(end - start);
    const bool crlf = end == cr && cr + 1 == lf && lf != source.size();
    start = end + (crlf ? 2 : 1);
    if (lf < start) lf = next(start, '\n');
    if (cr < start) cr = next(start, '\r');
  }
  std::string_view last = source.substr(start);
  if (last.ends_with(kEndOfText)) last.remove_suffix(1);
  if (!last.empty()) lengths.push_back(last.size());
  return lengths;
}

std::string broken_gnu_promise(std::string_view source, std::string_view out, std::string_view err) {
  bool whole = false;
  std::string console_error;  // the number of the console's error, if any
  std::size_t console_warnings = 0;
  for (const std::string_view line : lines_ending_in(out, "\r\n", whole)) {
    if (!line.starts_with(std::string(kSource) + "(")) continue;
    const std::size_t error = line.find("): ERROR ");
    if (error != std::string_view::npos) {
      const std::string_view rest = line.substr(error + 9);
      console_error = std::string(rest.substr(0, rest.find(':')));
    } else {
      ++console_warnings;
    }
  }
  const std::vector<std::string_view> lines = lines_ending_in(err, "\n", whole);
  if (!whole) return "standard error not ending in LF:\n" + std::string(err);
  if (lines.empty()) {
    if (!console_error.empty() || console_warnings != 0) return "no stream for the console's diagnostics";
    return {};
  }
  const std::vector<std::size_t> widths = display_widths(source, source_line_lengths(source));
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t errors_30 = 0;
  std::string first_error;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string line(lines[i]);
    if (line.starts_with(" ")) {
      if (i == 0) return "the stream begins with a source line: " + line;
      continue;  // the source line and the caret under a diagnostic
    }
    const std::optional<GnuLine> gnu = parse_gnu_line(line);
    if (!gnu) return "no diagnostic line: " + line;
    if (!inside_source(widths, gnu->line, gnu->column)) {
      return "a place outside the source of " + std::to_string(widths.size()) + " lines: " + line;
    }
    if (gnu->kind == "error") {
      ++errors;
      if (first_error.empty()) first_error = std::string(gnu->tag);
    } else if (gnu->kind == "warning") {
      ++warnings;
      if (gnu->tag == "30" && first_error.empty()) ++errors_30;
    } else if (i == 0) {
      return "the stream begins with a note: " + line;
    }
  }
  if (lines.back() != count_text(errors, warnings)) {
    return "the stream ends in " + std::string(lines.back()) + " for " + count_text(errors, warnings);
  }
  if (first_error != console_error) return "the stream's first error [" + first_error + "] for the console's " + console_error;
  if (errors_30 < console_warnings) return "fewer warnings 30 in the stream than on the console:\n" + std::string(err);
  return {};
}

std::string broken_memory_promise(std::string_view source) {
  const MemoryRun plain = run_in_memory(source, false);
  if (std::string broken = broken_plain_run(plain); !broken.empty()) return broken;
  return broken_gnu_run(source, plain, run_in_memory(source, true));
}

}  // namespace quorc::test
