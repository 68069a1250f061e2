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
constexpr std::size_t kReadPiece = 1 << 16;
constexpr std::size_t kSourceBlock = 1 << 12;  // the line reader's block; its indexes are 16 bits

// A console line, ended as the compiler ends its lines.
void write_line(std::ostream& out, std::string_view text) { out << text << kLineEnd; }

// A diagnostic line: the file as the compiler shows names, where, and what.
void report(std::ostream& out, std::string_view file, std::string_view where, std::string_view what) {
  write_line(out, upcased(file) + (where.empty() ? "" : "(" + std::string(where) + ")") + ": ERROR" +
                      std::string(what));
}

// A file's bytes, found by its DOS name as the compiler finds files; false
// with the error reported when it cannot be read.
bool read_file(std::string_view name, std::vector<std::uint8_t>& bytes, std::ostream& out) {
  const io::FileHook hook;
  const std::string path = io::host_path(hook, name, io::PathUse::open_existing);
  io::FileHandle handle;
  io::FileInfo info;
  if (io::file_open_regular(hook, path, handle, info) != io::kOk) {
    report(out, name, {}, " " + std::to_string(static_cast<int>(Error::file_not_found)) + ": " +
                              error_message(Error::file_not_found, {}));
    return false;
  }
  io::Status status = io::kOk;
  for (std::size_t count = kReadPiece; status == io::kOk && count == kReadPiece;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kReadPiece);
    status = io::file_read(hook, handle, std::span(bytes).subspan(had), count);
    bytes.resize(had + (status == io::kOk ? count : 0));
  }
  io::file_close(hook, handle);
  if (status != io::kOk) report(out, name, {}, ": cannot be read");
  return status == io::kOk;
}

// Lists the records of a file's bytes; the status 0 or 1.
int list_records(std::string_view name, std::span<const std::uint8_t> bytes,
                 std::span<const std::vector<SourceLine>> sources, std::ostream& out) {
  const mac::DecodedFile file = mac::decode_records(bytes);
  std::vector<DecodeFault> faults;
  std::string text;
  for (std::size_t i = 0; i < file.records.size(); ++i) {
    if (i > 0) text += kLineEnd;
    list_record(file.records[i], i < sources.size() ? sources[i] : std::span<const SourceLine>(), text, faults);
  }
  out << text;
  for (const mac::Record& record : file.records) {
    if (!record.oddity.empty()) report(out, name, address_text(record.offset), ": " + std::string(record.oddity));
  }
  for (const DecodeFault& fault : faults) report(out, name, fault.macro + " " + address_text(fault.address), ": " + fault.what);
  if (file.malformed) report(out, name, address_text(file.malformed->offset), ": " + std::string(file.malformed->what));
  if (file.records.empty() && !file.malformed) report(out, name, {}, ": no record");
  const bool odd = std::ranges::any_of(file.records, [](const mac::Record& record) { return !record.oddity.empty(); });
  return faults.empty() && !odd && !file.malformed && !file.records.empty() ? kDisOk : kDisUndecodable;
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

// One file's listing; its status.
int list_file(const std::string& name, std::ostream& out) {
  if (is_source_name(name)) return list_source(name, out);
  std::vector<std::uint8_t> bytes;
  if (!read_file(name, bytes, out)) return kDisError;
  return list_records(name, bytes, {}, out);
}

// The source recovered from a compiled macro file; its fault, if any, goes
// to `err` in the diagnostics' style.
int recover_file(const std::string& name, std::ostream& out, std::ostream& err) {
  std::vector<std::uint8_t> bytes;
  if (!read_file(name, bytes, err)) return kDisError;
  const RecoveredSource source = recover_source(bytes, name);
  out << source.text;
  if (!source.fault) return kDisOk;
  report(err, name, source.fault->where, ": " + source.fault->why);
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
