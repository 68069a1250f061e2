/*
 * Turns error numbers and warnings into console lines and into entries held for the diagnostics
 * stream. report serves both: it writes the console line until an error has been shown, then keeps
 * an entry if the stream was asked for. fail goes through report and then throws, while warn keeps
 * an entry and leaves the console alone. The held entries are shared state that add_note and
 * keep_places_in_source can still change until they are written.
 */
#include "diag/diagnostics.hpp"

#include <utility>

#include "diag/stream.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// The format with `detail` in place of its part in braces.
std::string filled(std::string_view format, std::string_view detail) {
  // "Label '{name}' not found" with LOOP gives "Label 'LOOP' not found". A format that opens a
  // brace must close it: without a '}' the position after it would wrap to 0 and the whole format
  // would be appended.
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

// Makes room for another report: the ones held are written once many are,
// while the stream is written as the compile goes.
StreamEntry& new_entry(Diagnostics& diag, Severity severity, std::optional<Warning> warning) {
  // Writing comes before adding, so the newest entry is still held when add_note wants it. The
  // reference returned holds only until the next entry is added, as the vector may move.
  if (diag.writer != nullptr && diag.entries.size() >= kHeldReportsMax) write_held_reports(diag);
  StreamEntry& entry = diag.entries.emplace_back();
  entry.severity = severity;
  entry.warning = warning;
  entry.located = !diag.host_path.empty();
  ++(severity == Severity::error ? diag.kept.errors : diag.kept.warnings);
  if (warning) ++diag.kept.named;
  return entry;
}

// Keeps the report for the stream.
void keep_entry(Diagnostics& diag, Error number, std::string_view detail, Explanation why, std::optional<Warning> warning) {
  StreamEntry& entry = new_entry(diag, error_row(number).severity, warning);
  entry.number = number;
  // A message from the explanation is kept at full length; the limit of 60 characters applies to
  // the fallback.
  entry.message = why.message.empty() ? error_message(number, detail) : std::move(why.message);
  entry.where = why.where.value_or(token_span(diag));
  entry.notes = std::move(why.notes);
  entry.insert = std::move(why.insert);
}

// Keeps a warning for the stream when it is on; the entry kept, or none.
StreamEntry* keep_warning(Diagnostics& diag, Warning warning, Span where, std::string message, std::vector<Note> notes) {
  if (diag.quiet || !warning_on(diag, warning) || !explaining(diag)) return nullptr;
  StreamEntry& entry = new_entry(diag, Severity::warning, warning);
  entry.message = std::move(message);
  entry.where = where;
  entry.notes = std::move(notes);
  return &entry;
}

}  // namespace

std::string error_message(Error number, std::string_view detail) {
  // The detail is cut before it is filled in, the message after. A label name of 60 characters is
  // quoted as 50, which makes 7 + 50 + 11 = 68 characters, and the last 8 are dropped.
  return cut(filled(error_row(number).format, cut(detail, kQuotedDetailMax)), kMessageMax);
}

void report(Diagnostics& diag, Error number, std::string_view detail) { report(diag, number, detail, {}); }

void report(Diagnostics& diag, Error number, std::string_view detail, Explanation why) {
  // A quiet report leaves error_reported and the counts as they were, so looking ahead cannot
  // suppress a later real error.
  if (diag.quiet) return;
  // The console shows what a run without the stream would: up to the first error.
  if (!diag.error_reported) write_line(diag, diagnostic_line(diag, number, detail));
  // The console line for a second $MACRO_FILE does not depend on the warning being enabled; its
  // stream entry does.
  const bool shown = number != Error::macro_file_defined || warning_on(diag, Warning::macro_file);
  if (explaining(diag) && shown) {
    const std::optional<Warning> warning =
        number == Error::macro_file_defined ? std::optional(Warning::macro_file) : std::nullopt;
    keep_entry(diag, number, detail, std::move(why), warning);
  }
  // Set after the console line is written, so that the first error itself is shown. A warning
  // leaves it false.
  if (error_row(number).severity == Severity::error) diag.error_reported = true;
}

void fail(Diagnostics& diag, Error number, std::string_view detail) { fail(diag, number, detail, {}); }

void warn(Diagnostics& diag, Warning warning, Explanation why) {
  StreamEntry* entry = keep_warning(diag, warning, why.where.value_or(token_span(diag)), std::move(why.message), std::move(why.notes));
  // The pointer is used at once, before another entry can move the vector.
  if (entry != nullptr) entry->insert = std::move(why.insert);
}

void warn(Diagnostics& diag, Warning warning, Span where, std::string message, std::vector<Note> notes) {
  keep_warning(diag, warning, where, std::move(message), std::move(notes));
}

void keep_places_in_source(Diagnostics& diag) {
  // Zero means the end has not been met, so there is nothing to measure the places against.
  if (diag.end_line == 0) return;
  const auto keep = [&diag](Span& span) {
    if (span.start.line > diag.end_line) span = Span{Position{diag.end_line, 1}, 1};
  };
  for (StreamEntry& entry : diag.entries) {
    keep(entry.where);
    for (Note& note : entry.notes) keep(note.where);
  }
}

void add_note(Diagnostics& diag, Note note) {
  if (explaining(diag) && !diag.entries.empty()) diag.entries.back().notes.push_back(std::move(note));
}

void fail(Diagnostics& diag, Error number, std::string_view detail, Explanation why) {
  report(diag, number, detail, std::move(why));
  // Thrown even when report was quiet, so a failed look-ahead still unwinds to its catcher.
  throw CompileError{number};
}

void write_line(Diagnostics& diag, std::string_view text) {
  std::ostream& out = *diag.out;
  // Output that is not a terminal gets the bytes unchanged.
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
