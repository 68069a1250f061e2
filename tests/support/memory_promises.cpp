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

// One gnu line, taken apart.
struct GnuLine {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  bool warning = false;
  std::string_view message;
  std::uint64_t number = 0;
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
  gnu.warning = take(text, ": warning: ");
  if (!gnu.warning && !take(text, ": error: ")) return std::nullopt;
  const std::size_t open = text.rfind(" [");
  if (open == std::string_view::npos || !text.ends_with(']')) return std::nullopt;
  std::string_view number = text.substr(open + 2, text.size() - open - 3);
  const std::optional<std::uint64_t> value = take_number(number);
  if (!value || !number.empty()) return std::nullopt;
  gnu.number = *value;
  gnu.message = text.substr(0, open);
  return gnu;
}

// The console line that reports the same diagnostic.
std::string console_form(const GnuLine& gnu) {
  std::string line = std::string(kSource) + '(' + std::to_string(gnu.line) + ", " + std::to_string(gnu.column) + "): ";
  line += gnu.warning ? "WARNING " : "ERROR " + std::to_string(gnu.number) + ": ";
  return line + std::string(gnu.message);
}

// Whether a place lies inside the source: on one of its lines, at most just
// past its last character; or at the end, the first column after the last line.
bool inside_source(const std::vector<std::size_t>& lengths, std::uint64_t line, std::uint64_t column) {
  if (line == lengths.size() + 1) return column == 1;
  return line >= 1 && line <= lengths.size() && column >= 1 && column <= lengths[line - 1] + 1;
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
  if (gnu) params.emplace_back(kGnuOption);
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
  std::vector<std::string_view> reported;
  for (const std::string_view line : lines_ending_in(out, "\r\n", whole)) {
    if (line.starts_with(std::string(kSource) + "(")) reported.push_back(line);
  }
  const std::vector<std::string_view> gnu_lines = lines_ending_in(err, "\n", whole);
  if (!whole) return "standard error not ending in LF:\n" + std::string(err);
  if (gnu_lines.size() != reported.size()) {
    return std::to_string(gnu_lines.size()) + " gnu lines for " + std::to_string(reported.size()) + " diagnostics:\n" +
           std::string(err);
  }
  const std::vector<std::size_t> lengths = gnu_lines.empty() ? std::vector<std::size_t>{} : source_line_lengths(source);
  for (std::size_t i = 0; i < gnu_lines.size(); ++i) {
    const std::string line(gnu_lines[i]);
    const std::optional<GnuLine> gnu = parse_gnu_line(line);
    if (!gnu) return "no gnu line: " + line;
    if (!inside_source(lengths, gnu->line, gnu->column)) {
      return "a place outside the source of " + std::to_string(lengths.size()) + " lines: " + line;
    }
    if (console_form(*gnu) != reported[i]) return "the gnu line " + line + " for " + std::string(reported[i]);
  }
  return {};
}

std::string broken_memory_promise(std::string_view source) {
  const MemoryRun plain = run_in_memory(source, false);
  if (std::string broken = broken_plain_run(plain); !broken.empty()) return broken;
  return broken_gnu_run(source, plain, run_in_memory(source, true));
}

}  // namespace quorc::test
