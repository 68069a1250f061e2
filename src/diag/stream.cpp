#include "diag/stream.hpp"

#include <algorithm>
#include <array>
#include <charconv>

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

constexpr std::size_t kWriteBlock = 1 << 16;  // the stream is written in blocks of about this size

// Appends `part` in a colour, when colours are on.
void append_painted(std::string& text, StreamStyle style, std::string_view color, std::string_view part) {
  if (!style.color || part.empty()) {
    text += part;
    return;
  }
  text += color;
  text += part;
  text += kReset;
}

// Appends a number in decimal.
void append_decimal(std::string& text, std::uint32_t value) {
  std::array<char, 10> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  text.append(digits.data(), end);
}

// Appends the line as a terminal shows it: tabs expanded, other control
// bytes as blanks; the runs between them are appended whole.
void append_displayed(std::string& text, std::string_view line) {
  const std::size_t first = text.size();
  std::size_t run = 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const auto byte = static_cast<unsigned char>(line[at]);
    if (byte >= 0x20 && byte != 0x7F) continue;
    text.append(line, run, at - run);
    run = at + 1;
    text.append(line[at] == '\t' ? kTabStop - (text.size() - first) % kTabStop : 1, ' ');
  }
  text.append(line, run);
}

// Appends what stands in brackets after the message: the error's number, or
// the warning's option, as -Werror made it an error.
void append_tag(std::string& text, const Diagnostics& diag, const StreamEntry& entry) {
  if (entry.warning && entry.number != Error::macro_file_defined) {
    text += diag.warnings.as_errors ? "-Werror=" : "-W";
    text += warning_row(*entry.warning).name;
    return;
  }
  append_decimal(text, static_cast<std::uint16_t>(entry.number));
}

const SourceLine* find_line(const SourceLines& lines, std::uint32_t number) {
  const auto at = std::lower_bound(lines.begin(), lines.end(), number,
                                   [](const SourceLine& line, std::uint32_t n) { return line.number < n; });
  return at != lines.end() && at->number == number ? &*at : nullptr;
}

// Appends "path:line:column: " in bold, or the program's name before a
// source is known; `path` is the source's, as the stream shows it.
void append_locus(std::string& text, std::string_view path, const SourceLines& lines, const Span& where, bool located,
                  StreamStyle style) {
  if (!located) {
    append_painted(text, style, kBold, "quorc:");
    text += ' ';
    return;
  }
  const SourceLine* line = find_line(lines, where.start.line);
  const std::uint32_t column = line != nullptr ? display_column(line->text, where.start.column) : where.start.column;
  if (style.color) text += kBold;
  text += path;
  text += ':';
  append_decimal(text, where.start.line);
  text += ':';
  append_decimal(text, column);
  text += ':';
  if (style.color) text += kReset;
  text += ' ';
}

// Appends the source line under a diagnostic, the caret and range below it,
// and the fix below those.
void append_excerpt(std::string& text, const SourceLines& lines, const Span& where, std::string_view insert,
                    StreamStyle style) {
  const SourceLine* line = find_line(lines, where.start.line);
  if (line == nullptr) return;
  std::string number;
  append_decimal(number, where.start.line);
  text += ' ';
  text.append(kGutterWidth - std::min(kGutterWidth, number.size()), ' ');
  text += number;
  text += " | ";
  append_displayed(text, line->text);
  text += '\n';
  // The range stays on the line shown, which may be the first part of a longer one.
  const auto shown = static_cast<std::uint32_t>(line->text.size());
  const std::uint32_t start = std::min(where.start.column, shown + 1);
  const std::uint32_t end = std::min(start + std::max<std::uint32_t>(where.length, 1), shown + 2);
  const std::uint32_t from = display_column(line->text, start);
  const std::uint32_t to = display_column(line->text, end);
  const auto under = [&text, from] {
    text.append(kGutterWidth + 1, ' ');
    text += " | ";
    text.append(from - 1, ' ');
  };
  under();
  if (style.color) text += kCaretColor;
  text += '^';
  if (to > from + 1) text.append(to - from - 1, '~');
  if (style.color) text += kReset;
  text += '\n';
  if (insert.empty()) return;
  under();
  append_painted(text, style, kFixColor, insert);
  text += '\n';
}

// Appends one entry with its excerpt and its notes.
void append_entry(std::string& text, const Diagnostics& diag, std::string_view path, const SourceLines& lines,
                  const StreamEntry& entry, StreamStyle style) {
  const bool warning = entry.severity == Severity::warning && !diag.warnings.as_errors;
  append_locus(text, path, lines, entry.where, entry.located, style);
  append_painted(text, style, warning ? kWarningColor : kErrorColor, warning ? "warning:" : "error:");
  text += ' ';
  append_escaped_controls(text, entry.message);
  text += " [";
  append_tag(text, diag, entry);
  text += "]\n";
  if (entry.located) append_excerpt(text, lines, entry.where, entry.insert, style);
  for (const Note& note : entry.notes) {
    append_locus(text, path, lines, note.where, true, style);
    append_painted(text, style, kNoteColor, "note:");
    text += ' ';
    append_escaped_controls(text, note.message);
    text += '\n';
    append_excerpt(text, lines, note.where, {}, style);
  }
}

}  // namespace

std::vector<std::uint32_t> lines_needed(const std::vector<StreamEntry>& entries) {
  std::vector<std::uint32_t> numbers;
  for (const StreamEntry& entry : entries) {
    if (!entry.located) continue;
    numbers.push_back(entry.where.start.line);
    for (const Note& note : entry.notes) numbers.push_back(note.where.start.line);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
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
  const std::string path = escaped_controls(diag.host_path);
  std::string text;
  const auto write = [&err, &text] {
    err.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  };
  for (const StreamEntry& entry : diag.entries) {
    append_entry(text, diag, path, lines, entry, style);
    if (text.size() >= kWriteBlock) write();
  }
  if (!diag.entries.empty()) text += count_line(diag) + "\n";
  write();
  err.flush();
}

}  // namespace quorc
