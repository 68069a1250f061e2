#include "dis/dis.hpp"

#include <algorithm>
#include <deque>
#include <sstream>
#include <string_view>
#include <vector>

#include "diag/errors.hpp"
#include "dis/listing.hpp"
#include "dis/recover.hpp"
#include "driver/run_compiler.hpp"
#include "driver/version.hpp"
#include "io/byte_source.hpp"
#include "io/line_reader.hpp"
#include "io/dos_path.hpp"
#include "io/file_io.hpp"
#include "mac/record_stream.hpp"
#include "text/text.hpp"

namespace quorc::dis {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUsage = "FORMAT:  QUORC-DIS file.MAC|file.SRC ...  or  QUORC-DIS --source file.MAC ...";
constexpr std::string_view kSourceOption = "--source";
constexpr std::string_view kHelp =
    "Lists compiled macro files: each record's header and variable counts, then\r\n"
    "each instruction with its address, bytes, mnemonic and operands. A file\r\n"
    "named .SRC is compiled as quorc compiles it, without writing anything, and\r\n"
    "its listing shows each source line that starts a statement above its code.\r\n"
    "Exit status: 0 every byte decoded, 1 some bytes decoded as nothing (each is\r\n"
    "reported), 2 a usage error, an unreadable file or a source with an error.\r\n"
    "QUORC-DIS --source file.MAC prints a macro source that compiles to the same\r\n"
    "records, byte for byte; a record no source gives is recovered up to the\r\n"
    "first address that cannot be expressed, which is reported on standard error\r\n"
    "(exit status 1). Of several files, each source follows a comment naming\r\n"
    "its file.\r\n"
    "-h is --help.\r\n";
constexpr std::string_view kSourceExtension = ".SRC";
constexpr std::size_t kSourceBlock = 1 << 12;  // the line reader's block; its indexes are 16 bits

// A console line, ended as the compiler ends its lines.
void write_line(std::ostream& out, std::string_view text) { out << text << kLineEnd; }

// A diagnostic line: the file as the compiler shows names, where, and what.
void report(std::ostream& out, std::string_view file, std::string_view where, std::string_view what) {
  write_line(out, upcased(file) + (where.empty() ? "" : "(" + std::string(where) + ")") + ": ERROR" +
                      std::string(what));
}

// A compiled macro file open to be read in pieces.
struct MacFile {
  io::FileHook hook;
  io::FileHandle handle;
  mac::RecordStream records;
};

// Opens a file found by its DOS name as the compiler finds files; false
// with the error reported when it cannot be opened.
bool open_mac_file(std::string_view name, MacFile& file, std::ostream& out) {
  const std::string path = io::host_path(file.hook, name, io::PathUse::open_existing);
  io::FileInfo info;
  if (io::file_open_regular(file.hook, path, file.handle, info) != io::kOk) {
    report(out, name, {}, " " + std::to_string(static_cast<int>(Error::file_not_found)) + ": " +
                              error_message(Error::file_not_found, {}));
    return false;
  }
  file.records.read = [&file](std::span<std::uint8_t> area, std::size_t& count) {
    return io::file_read(file.hook, file.handle, area, count) == io::kOk;
  };
  return true;
}

// Closes the file; false with the error reported when a read failed.
bool close_mac_file(std::string_view name, MacFile& file, std::ostream& out) {
  io::file_close(file.hook, file.handle);
  if (file.records.failed) report(out, name, {}, ": cannot be read");
  return !file.records.failed;
}

// What a listing reports after its records, in this order, as it finds them.
struct ListingReports {
  std::vector<std::pair<std::size_t, std::string_view>> oddities;  // a record's offset and oddity
  std::vector<DecodeFault> faults;
  std::optional<mac::Malformed> malformed;
  std::size_t records = 0;
};

// One record's listing, after a blank line when it is not the first.
void list_next(const mac::Record& record, std::span<const SourceLine> lines, TextSink& sink, ListingReports& reports) {
  if (reports.records > 0) sink.text += kLineEnd;
  list_record(record, lines, sink, reports.faults);
  if (!record.oddity.empty()) reports.oddities.emplace_back(record.offset, record.oddity);
  ++reports.records;
}

// The reports after the listing; the status 0 or 1.
int end_listing(std::string_view name, TextSink& sink, const ListingReports& reports) {
  pass_on_all(sink);
  std::ostream& out = *sink.stream;
  for (const auto& [offset, oddity] : reports.oddities) report(out, name, address_text(offset), ": " + std::string(oddity));
  for (const DecodeFault& fault : reports.faults) {
    std::string what = ": ";
    append_fault_text(what, fault);
    report(out, name, fault.macro + " " + address_text(fault.address), what);
  }
  if (reports.malformed) report(out, name, address_text(reports.malformed->offset), ": " + std::string(reports.malformed->what));
  if (reports.records == 0 && !reports.malformed) report(out, name, {}, ": no record");
  const bool whole = reports.faults.empty() && reports.oddities.empty() && !reports.malformed && reports.records > 0;
  return whole ? kDisOk : kDisUndecodable;
}

// The lines of a source as the compiler's line reader cuts them, read
// forward as the statements ask for them; empty for a line the source does
// not have or when it cannot be read, which the compile then reports.
struct SourceLines {
  std::string name;
  io::FileHook hook;
  io::FileHandle file;
  bool open = false;
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kSourceBlock);
  io::LineReader reader;
  std::string line;           // the line of number `number`, when it was read
  std::uint32_t number = 0;   // of the lines read so far
  bool ended = false;         // no line after `number`
};

// Opens the source to read its lines from the first.
void start_lines(SourceLines& lines) {
  io::FileInfo info;
  lines.open = io::open_named_file(lines.hook, lines.name, lines.file, info) == io::kOk;
  if (lines.open) io::start_line_reader(lines.reader, io::file_bytes(lines.hook, lines.file), lines.block);
  lines.number = 0;
  lines.ended = false;
}

void close_lines(SourceLines& lines) {
  if (lines.open) io::file_close(lines.hook, lines.file);
  lines.open = false;
}

// The text of line `number`, counted from 1. The statements ask for their
// lines in order; one before those read starts the reading again.
std::string_view source_line(SourceLines& lines, std::uint32_t number) {
  if (number < lines.number) {
    close_lines(lines);
    start_lines(lines);
  }
  while (lines.open && lines.number < number) {
    if (lines.ended || io::read_line(lines.reader, lines.line) != io::kOk) {
      lines.ended = true;
      return {};
    }
    ++lines.number;
  }
  return lines.open && lines.number == number ? std::string_view(lines.line) : std::string_view();
}

// The compiler's own lines after its banner: the diagnostic of a failed run.
void write_diagnostic(const std::string& said, std::ostream& out) {
  const std::size_t after_banner = said.find(kLineEnd);
  out << (after_banner == std::string::npos ? said : said.substr(after_banner + kLineEnd.size()));
}

// The listing of the records of a compile as they come: their bytes in the
// order given, decoded a whole record at a time, each listed beneath the
// source lines of the statements given before its bytes.
struct SourceListing {
  TextSink sink;
  ListingReports reports;
  std::deque<std::vector<SourceLine>> lines = std::deque<std::vector<SourceLine>>(1);  // of each record not listed yet
  std::vector<std::uint8_t> bytes;                // the bytes given and not yet listed
  std::size_t offset = 0;                         // where bytes[0] stands among all given
};

// Lists the whole records the bytes given hold; with `at_end`, also the
// break of the layout at the end.
void list_given(SourceListing& listing, bool at_end) {
  std::size_t at = 0;
  while (at < listing.bytes.size() && !listing.reports.malformed) {
    const mac::NextRecord next = mac::next_record(std::span(listing.bytes).subspan(at), listing.offset + at, at_end);
    listing.reports.malformed = next.malformed;
    if (!next.record) break;
    const std::vector<SourceLine> none;
    list_next(*next.record, listing.lines.empty() ? none : listing.lines.front(), listing.sink, listing.reports);
    if (!listing.lines.empty()) listing.lines.pop_front();
    at += mac::kHeaderBytes + next.record->code.size();
    pass_on(listing.sink);
  }
  listing.bytes.erase(listing.bytes.begin(), listing.bytes.begin() + static_cast<std::ptrdiff_t>(at));
  listing.offset += at;
  if (listing.reports.malformed) listing.bytes.clear();
}

// Compiles a source in-process, writing nothing, and lists its records. A
// first compile tells whether it succeeds, so that a source with an error
// gives only the diagnostic; the second lists each record as it is made, so
// that neither the records nor the source are held.
int list_source(const std::string& name, std::ostream& out) {
  const std::vector<std::string> params = {name};
  {
    RunOptions check;
    check.on_record = [](std::span<const std::uint8_t>) {};
    std::ostringstream console;
    if (run_compiler(params, console, std::move(check)) != kExitOk) {
      write_diagnostic(console.str(), out);
      return kDisError;
    }
  }
  SourceLines lines;
  lines.name = name;
  start_lines(lines);
  SourceListing listing;
  listing.sink.stream = &out;
  RunOptions options;
  options.on_statement = [&listing, &lines](const StatementStart& start) {
    std::vector<SourceLine>& record_lines = listing.lines.back();
    if (!record_lines.empty() && record_lines.back().position.line == start.position.line) return;
    record_lines.push_back({start.address, start.position, std::string(source_line(lines, start.position.line))});
  };
  options.on_record = [&listing](std::span<const std::uint8_t> record) {
    listing.bytes.insert(listing.bytes.end(), record.begin(), record.end());
    list_given(listing, false);
    listing.lines.emplace_back();
  };
  std::ostringstream console;
  const int compiled = run_compiler(params, console, std::move(options));
  close_lines(lines);
  list_given(listing, true);
  if (compiled != kExitOk) {
    pass_on_all(listing.sink);
    write_diagnostic(console.str(), out);
    return kDisError;
  }
  return end_listing(name, listing.sink, listing.reports);
}

// A name ending in .SRC, in any case, names a source to compile.
bool is_source_name(std::string_view name) {
  return name.size() >= kSourceExtension.size() && upcased(name.substr(name.size() - kSourceExtension.size())) == kSourceExtension;
}

// One file's listing, read and listed a record at a time; its status.
int list_file(const std::string& name, std::ostream& out) {
  if (is_source_name(name)) return list_source(name, out);
  MacFile file;
  if (!open_mac_file(name, file, out)) return kDisError;
  TextSink sink{{}, &out};
  ListingReports reports;
  for (mac::NextRecord next = mac::read_record(file.records); next.record || next.malformed;
       next = mac::read_record(file.records)) {
    if (next.record) list_next(*next.record, {}, sink, reports);
    reports.malformed = next.malformed;
  }
  pass_on_all(sink);
  if (!close_mac_file(name, file, out)) return kDisError;
  return end_listing(name, sink, reports);
}

// The source recovered from a compiled macro file, read and recovered a
// record at a time; its fault, if any, goes to `err` in the diagnostics' style.
int recover_file(const std::string& name, std::ostream& out, std::ostream& err) {
  MacFile file;
  if (!open_mac_file(name, file, err)) return kDisError;
  TextSink sink{{}, &out};
  Recovery recovery;
  recover_start(name, sink.text);
  std::optional<mac::Malformed> malformed;
  for (mac::NextRecord next = mac::read_record(file.records); next.record || next.malformed;
       next = mac::read_record(file.records)) {
    if (next.record) recover_record(recovery, *next.record, sink.text);
    malformed = next.malformed;
    pass_on(sink);
  }
  pass_on_all(sink);
  if (!close_mac_file(name, file, err)) return kDisError;
  recover_end(recovery, malformed);
  if (!recovery.fault) return kDisOk;
  report(err, name, recovery.fault->where, ": " + recovery.fault->why);
  return kDisUndecodable;
}

}  // namespace

int run_dis(std::span<const std::string> params, std::ostream& out) { return run_dis(params, out, out); }

int run_dis(std::span<const std::string> params, std::ostream& out, std::ostream& err) {
  const auto is_option = [](const std::string& p) { return p.starts_with("-"); };
  if (params.size() >= 2 && params[0] == kSourceOption && std::ranges::none_of(params.subspan(1), is_option)) {
    const std::span<const std::string> files = params.subspan(1);
    int status = kDisOk;
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Several sources are told apart by a comment naming each one's file.
      if (files.size() > 1) {
        write_line(out, (i > 0 ? std::string(kLineEnd) : std::string()) + "{ FILE " + upcased(files[i]) + " }");
      }
      status = std::max(status, recover_file(files[i], out, err));
    }
    out.flush();
    err.flush();
    return out ? status : kDisError;
  }
  if (params.size() == 1 && params[0] == "--version") {
    write_line(out, "quorc-dis " + std::string(kVersion));
    return kDisOk;
  }
  if (params.size() == 1 && (params[0] == "--help" || params[0] == "-h")) {
    write_line(out, kUsage);
    out << kHelp;
    return kDisOk;
  }
  if (params.empty() || std::ranges::any_of(params, is_option)) {
    write_line(out, kUsage);
    return kDisError;
  }
  int status = kDisOk;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params.size() > 1) write_line(out, (i > 0 ? std::string(kLineEnd) : std::string()) + "FILE " + upcased(params[i]));
    status = std::max(status, list_file(params[i], out));
  }
  out.flush();
  return out ? status : kDisError;
}

}  // namespace quorc::dis
