#include "diag/stream.hpp"

#include <algorithm>
#include <set>

#include "text/text.hpp"

namespace quorc {

namespace {

constexpr std::uint32_t kTabStop = 8;
constexpr std::size_t kGutterWidth = 5;

// The escape sequences of the parts of a diagnostic, as terminals show them.
constexpr std::string_view kBold = "\x1b[01m";
constexpr std::string_view kErrorColor = "\x1b[01;31m";
constexpr std::string_view kWarningColor = "\x1b[01;35m";
constexpr std::string_view kNoteColor = "\x1b[01;36m";
constexpr std::string_view kCaretColor = "\x1b[01;32m";
constexpr std::string_view kFixColor = "\x1b[32m";
constexpr std::string_view kReset = "\x1b[m";

// `text` in a colour, when colours are on.
std::string painted(StreamStyle style, std::string_view color, std::string_view text) {
  if (!style.color || text.empty()) return std::string(text);
  return std::string(color) + std::string(text) + std::string(kReset);
}

// The line as a terminal shows it: tabs expanded, other control bytes as blanks.
std::string displayed(std::string_view line) {
  std::string shown;
  for (const char c : line) {
    if (c == '\t') {
      shown.append(kTabStop - shown.size() % kTabStop, ' ');
    } else {
      const auto byte = static_cast<unsigned char>(c);
      shown += byte < 0x20 || byte == 0x7F ? ' ' : c;
    }
  }
  return shown;
}

// What stands in brackets after the message: the error's number, or the
// warning's option, as -Werror made it an error.
std::string tag(const Diagnostics& diag, const StreamEntry& entry) {
  if (entry.warning && entry.number != Error::macro_file_defined) {
    return (diag.warnings.as_errors ? "-Werror=" : "-W") + std::string(warning_row(*entry.warning).name);
  }
  return decimal(static_cast<std::uint16_t>(entry.number));
}

const SourceLine* find_line(const SourceLines& lines, std::uint32_t number) {
  const auto at = std::lower_bound(lines.begin(), lines.end(), number,
                                   [](const SourceLine& line, std::uint32_t n) { return line.number < n; });
  return at != lines.end() && at->number == number ? &*at : nullptr;
}

// "path:line:column: " in bold, or the program's name before a source is known.
std::string locus(const Diagnostics& diag, const SourceLines& lines, const Span& where, bool located,
                  StreamStyle style) {
  if (!located) return painted(style, kBold, "quorc:") + " ";
  const SourceLine* line = find_line(lines, where.start.line);
  const std::uint32_t column = line != nullptr ? display_column(line->text, where.start.column) : where.start.column;
  return painted(style, kBold, escaped_controls(diag.host_path) + ":" + decimal(where.start.line) + ":" + decimal(column) + ":") +
         " ";
}

// The source line under a diagnostic, the caret and range below it, and the
// fix below those.
void write_excerpt(std::string& text, const SourceLines& lines, const Span& where, std::string_view insert,
                   StreamStyle style) {
  const SourceLine* line = find_line(lines, where.start.line);
  if (line == nullptr) return;
  const std::string number = decimal(where.start.line);
  const std::string gutter(kGutterWidth - std::min(kGutterWidth, number.size()), ' ');
  text += " " + gutter + number + " | " + displayed(line->text) + "\n";
  // The range stays on the line shown, which may be the first part of a longer one.
  const auto shown = static_cast<std::uint32_t>(line->text.size());
  const std::uint32_t start = std::min(where.start.column, shown + 1);
  const std::uint32_t end = std::min(start + std::max<std::uint32_t>(where.length, 1), shown + 2);
  const std::uint32_t from = display_column(line->text, start);
  const std::uint32_t to = display_column(line->text, end);
  const std::string blank(kGutterWidth + 1, ' ');
  std::string marks = "^";
  if (to > from + 1) marks.append(to - from - 1, '~');
  text += blank + " | " + std::string(from - 1, ' ') + painted(style, kCaretColor, marks) + "\n";
  if (!insert.empty()) text += blank + " | " + std::string(from - 1, ' ') + painted(style, kFixColor, insert) + "\n";
}

}  // namespace

std::vector<std::uint32_t> lines_needed(const std::vector<StreamEntry>& entries) {
  std::set<std::uint32_t> numbers;
  for (const StreamEntry& entry : entries) {
    if (!entry.located) continue;
    numbers.insert(entry.where.start.line);
    for (const Note& note : entry.notes) numbers.insert(note.where.start.line);
  }
  return {numbers.begin(), numbers.end()};
}

std::uint32_t display_column(std::string_view line, std::uint32_t byte_column) {
  std::uint32_t column = 0;
  for (std::uint32_t i = 0; i + 1 < byte_column; ++i) {
    column = i < line.size() && line[i] == '\t' ? (column / kTabStop + 1) * kTabStop : column + 1;
  }
  return column + 1;
}

std::string count_line(const Diagnostics& diag) {
  const std::vector<StreamEntry>& entries = diag.entries;
  const bool as_errors = diag.warnings.as_errors;
  const auto errors = static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [as_errors](const StreamEntry& e) {
    return e.severity == Severity::error || as_errors;
  }));
  const std::size_t warnings = entries.size() - errors;
  return decimal(static_cast<std::uint32_t>(errors)) + (errors == 1 ? " error, " : " errors, ") +
         decimal(static_cast<std::uint32_t>(warnings)) + (warnings == 1 ? " warning" : " warnings");
}

void write_gnu_stream(std::ostream& err, const Diagnostics& diag, const SourceLines& lines, StreamStyle style) {
  std::string text;
  for (const StreamEntry& entry : diag.entries) {
    const bool warning = entry.severity == Severity::warning && !diag.warnings.as_errors;
    text += locus(diag, lines, entry.where, entry.located, style);
    text += painted(style, warning ? kWarningColor : kErrorColor, warning ? "warning:" : "error:");
    text += " " + escaped_controls(entry.message) + " [" + tag(diag, entry) + "]\n";
    if (entry.located) write_excerpt(text, lines, entry.where, entry.insert, style);
    for (const Note& note : entry.notes) {
      text += locus(diag, lines, note.where, true, style) + painted(style, kNoteColor, "note:") + " " +
              escaped_controls(note.message) + "\n";
      write_excerpt(text, lines, note.where, {}, style);
    }
  }
  if (!diag.entries.empty()) text += count_line(diag) + "\n";
  err.write(text.data(), static_cast<std::streamsize>(text.size()));
  err.flush();
}

}  // namespace quorc
