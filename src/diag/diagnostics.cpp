#include "diag/diagnostics.hpp"

#include "text/text.hpp"

namespace quorc {

namespace {

// The format with `detail` in place of its part in braces.
std::string filled(std::string_view format, std::string_view detail) {
  const std::size_t open = format.find('{');
  if (open == std::string_view::npos) return std::string(format);
  const std::size_t close = format.find('}', open);
  return std::string(format.substr(0, open)) + std::string(detail) + std::string(format.substr(close + 1));
}

// Builds "<source>(<line>, <column>): ERROR <n>: <message>" or the warning form.
std::string diagnostic_line(const Diagnostics& diag, Error number, std::string_view detail) {
  const std::string source = diag.source_name != nullptr ? *diag.source_name : std::string();
  std::string line = upcased(source);
  line += '(';
  line += decimal(diag.position.line);
  line += ", ";
  line += decimal(diag.position.column);
  if (error_row(number).severity == Severity::warning) {
    line += "): WARNING ";
  } else {
    line += "): ERROR ";
    line += decimal(static_cast<std::uint16_t>(number));
    line += ": ";
  }
  line += error_message(number, detail);
  // A longer name than DOS allowed is shown whole, and so is its message.
  if (source.size() > kPathMax) return line;
  return cut(line, kDiagnosticLineMax);
}

// "<path>:<line>:<column>: error: <message> [<n>]", the form editors and
// build tools jump from; before a source is known the program names itself.
// Control bytes (of a file name, or a token quoted) are written as \xNN: a
// line-based reader sees one line, a terminal no control sequence.
std::string gnu_line(const Diagnostics& diag, Error number, std::string_view detail) {
  std::string line;
  if (diag.host_path.empty()) {
    line = "quorc";
  } else {
    line = diag.host_path + ':' + decimal(diag.position.line) + ':' + decimal(diag.position.column);
  }
  line += error_row(number).severity == Severity::warning ? ": warning: " : ": error: ";
  line += error_message(number, detail);
  line += " [" + decimal(static_cast<std::uint16_t>(number)) + ']';
  return escaped_controls(line);
}

// Writes the gnu form of a report, LF-ended, when it was asked for.
void write_gnu_line(const Diagnostics& diag, Error number, std::string_view detail) {
  if (!diag.gnu_format || diag.err == nullptr) return;
  const std::string line = gnu_line(diag, number, detail) + '\n';
  diag.err->write(line.data(), static_cast<std::streamsize>(line.size()));
  diag.err->flush();
}

}  // namespace

std::string error_message(Error number, std::string_view detail) {
  return cut(filled(error_row(number).format, cut(detail, kQuotedDetailMax)), kMessageMax);
}

void report(Diagnostics& diag, Error number, std::string_view detail) {
  if (diag.error_reported) return;
  write_line(diag, diagnostic_line(diag, number, detail));
  write_gnu_line(diag, number, detail);
  if (error_row(number).severity == Severity::error) diag.error_reported = true;
}

void fail(Diagnostics& diag, Error number, std::string_view detail) {
  report(diag, number, detail);
  throw CompileError{number};
}

void write_line(Diagnostics& diag, std::string_view text) {
  std::ostream& out = *diag.out;
  if (diag.console_is_terminal && text.find(kEscape) != std::string_view::npos) {
    const std::string shown = escaped_escapes(text);
    out.write(shown.data(), static_cast<std::streamsize>(shown.size()));
  } else {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  out.write("\r\n", 2);
  out.flush();
}

}  // namespace quorc
