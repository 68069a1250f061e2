#include "dis/dis.hpp"

#include <algorithm>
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

// Lists the records of a file's bytes in memory; the status 0 or 1.
int list_records(std::string_view name, std::span<const std::uint8_t> bytes,
                 std::span<const std::vector<SourceLine>> sources, std::ostream& out) {
  const mac::DecodedFile file = mac::decode_records(bytes);
  TextSink sink{{}, &out};
  ListingReports reports;
  for (std::size_t i = 0; i < file.records.size(); ++i) {
    list_next(file.records[i], i < sources.size() ? sources[i] : std::span<const SourceLine>(), sink, reports);
  }
  reports.malformed = file.malformed;
  return end_listing(name, sink, reports);
}

// The lines of a source as the compiler's line reader cuts them; empty
// when it cannot be read, which the compile then reports.
std::vector<std::string> source_lines(std::string_view name) {
  const io::FileHook hook;
  io::FileHandle file;
  io::FileInfo info;
  std::vector<std::uint8_t> block(kSourceBlock);
  std::vector<std::string> lines;
  if (io::open_named_file(hook, name, file, info) != io::kOk) return lines;
  io::LineReader reader;
  io::start_line_reader(reader, io::file_bytes(hook, file), block);
  for (std::string line; io::read_line(reader, line) == io::kOk;) lines.push_back(line);
  io::file_close(hook, file);
  return lines;
}

// Compiles a source in-process, writing nothing, and lists its records.
int list_source(const std::string& name, std::ostream& out) {
  std::vector<std::uint8_t> records;
  std::vector<std::vector<SourceLine>> sources(1);
  RunOptions options;
  const std::vector<std::string> text = source_lines(name);
  options.on_statement = [&sources, &text](const StatementStart& start) {
    std::vector<SourceLine>& lines = sources.back();
    if (!lines.empty() && lines.back().position.line == start.position.line) return;
    const std::size_t index = start.position.line - std::size_t{1};
    lines.push_back({start.address, start.position, index < text.size() ? text[index] : std::string()});
  };
  options.on_record = [&](std::span<const std::uint8_t> record) {
    records.insert(records.end(), record.begin(), record.end());
    sources.emplace_back();
  };
  std::ostringstream console;
  const std::vector<std::string> params = {name};
  if (run_compiler(params, console, std::move(options)) != kExitOk) {
    // The compiler's own lines after its banner: the diagnostic.
    const std::string said = console.str();
    const std::size_t after_banner = said.find(kLineEnd);
    out << (after_banner == std::string::npos ? said : said.substr(after_banner + kLineEnd.size()));
    return kDisError;
  }
  return list_records(name, records, sources, out);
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
