#include "diag/stream.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>

#include "diag/stream_text.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

constexpr std::uint32_t kTabStop = 8;
constexpr std::size_t kGutterWidth = 5;
constexpr std::string_view kUnder = "       | ";  // before a caret: a blank, the gutter, " | "
static_assert(kUnder.size() == kGutterWidth + 4);

// The escape sequences of the parts of a diagnostic, as terminals show them.
constexpr std::string_view kBold = "\x1b[01m";
constexpr std::string_view kErrorColor = "\x1b[01;31m";
constexpr std::string_view kWarningColor = "\x1b[01;35m";
constexpr std::string_view kNoteColor = "\x1b[01;36m";
constexpr std::string_view kCaretColor = "\x1b[01;32m";
constexpr std::string_view kFixColor = "\x1b[32m";
constexpr std::string_view kReset = "\x1b[m";

// Adds `part` in a colour, when colours are on.
void add_painted(StreamText& text, StreamStyle style, std::string_view color, std::string_view part) {
  if (!style.color || part.empty()) {
    add(text, part);
    return;
  }
  add(text, color);
  add(text, part);
  add(text, kReset);
}

// Adds the text with each control byte written as \xNN; most have none.
void add_escaped_controls(StreamText& text, std::string_view part) {
  if (find_picked<ControlByte>(part, 0) == part.size()) {
    add(text, part);
    return;
  }
  add(text, escaped_controls(part));
}

// Adds the line as a terminal shows it: tabs expanded, other control bytes
// as blanks; the runs between them are added whole.
void add_displayed(StreamText& text, std::string_view line) {
  const std::size_t first = text.size;
  std::size_t run = 0;
  for (std::size_t at = find_picked<ControlByte>(line, 0); at < line.size(); at = find_picked<ControlByte>(line, at + 1)) {
    add(text, line.substr(run, at - run));
    run = at + 1;
    add_repeated(text, line[at] == '\t' ? kTabStop - (text.size - first) % kTabStop : 1, ' ');
  }
  add(text, line.substr(run));
}

// What the stream writes alike for every entry of a kind, made once: the
// source's path as shown, and for each named warning what stands after its
// message, " [-Wname]" (the option that -Werror made it an error by) and
// the line end.
struct GnuTexts {
  std::string path;
  std::array<std::string, kWarningTable.size()> tags{};
};

GnuTexts gnu_texts(const Diagnostics& diag) {
  GnuTexts texts{escaped_controls(diag.host_path)};
  for (const WarningRow& row : kWarningTable) {
    texts.tags[static_cast<std::size_t>(row.id)] =
        std::string(" [") + (diag.warnings.as_errors ? "-Werror=" : "-W") + std::string(row.name) + "]\n";
  }
  return texts;
}

// Adds what stands in brackets after the message, and the line end: the
// error's number, or the warning's option.
void add_tag(StreamText& text, const GnuTexts& texts, const StreamEntry& entry) {
  if (entry.warning && entry.number != Error::macro_file_defined) {
    add(text, texts.tags[static_cast<std::size_t>(*entry.warning)]);
    return;
  }
  add(text, " [");
  add_decimal(text, static_cast<std::uint16_t>(entry.number));
  add(text, "]\n");
}

// The column a reader sees for a byte column of a line whose first tab is at
// `first_tab` (npos: none): the byte column itself up to that tab.
std::uint32_t column_seen(std::string_view line, std::size_t first_tab, std::uint32_t byte_column) {
  if (byte_column == 0) return 1;
  if (first_tab >= byte_column - 1) return byte_column;
  auto column = static_cast<std::uint32_t>(first_tab);
  for (auto i = static_cast<std::uint32_t>(first_tab); i + 1 < byte_column; ++i) {
    column = i < line.size() && line[i] == '\t' ? (column / kTabStop + 1) * kTabStop : column + 1;
  }
  return column + 1;
}

// The line a diagnostic points at, when the stream has it, with where its
// first tab is, found once for the place and for the excerpt.
struct ShownLine {
  const SourceLine* line = nullptr;
  std::size_t first_tab = std::string_view::npos;
};

ShownLine shown_line(const SourceLines& lines, const Span& where, std::size_t& hint) {
  ShownLine shown;
  shown.line = find_source_line(lines.lines, where.start.line, hint);
  if (shown.line != nullptr) shown.first_tab = shown.line->text.find('\t');
  return shown;
}

// Adds "path:line:column: " in bold, or the program's name before a source
// is known; `path` is the source's, as the stream shows it.
void add_locus(StreamText& text, std::string_view path, const ShownLine& shown, const Span& where, bool located,
               StreamStyle style) {
  if (!located) {
    add_painted(text, style, kBold, "quorc:");
    add(text, ' ');
    return;
  }
  const std::uint32_t column =
      shown.line != nullptr ? column_seen(shown.line->text, shown.first_tab, where.start.column) : where.start.column;
  const std::size_t line_digits = decimal_digits(where.start.line);
  const std::size_t column_digits = decimal_digits(column);
  if (style.color) add(text, kBold);
  Room room = room_for(text, path.size() + line_digits + column_digits + (style.color ? 3 : 4));
  put(room, path);
  put(room, ':');
  put_decimal(room, where.start.line, line_digits);
  put(room, ':');
  put_decimal(room, column, column_digits);
  put(room, ':');
  if (!style.color) {
    put(room, ' ');
    return;
  }
  add(text, kReset);
  add(text, ' ');
}

// Adds "warning: ", "error: " or "note: ", in its colour when colours are on.
void add_kind(StreamText& text, StreamStyle style, std::string_view color, std::string_view kind) {
  if (!style.color) {
    Room room = room_for(text, kind.size() + 1);
    put(room, kind);
    put(room, ' ');
    return;
  }
  add_painted(text, style, color, kind);
  add(text, ' ');
}

// Adds the line under the source line: blanks up to the place, its caret
// and its range.
void add_caret(StreamText& text, std::uint32_t from, std::uint32_t to, StreamStyle style) {
  const std::size_t tildes = to > from + 1 ? to - from - 1 : 0;
  if (!style.color) {
    Room room = room_for(text, kUnder.size() + (from - 1) + tildes + 2);
    put(room, kUnder);
    put_repeated(room, from - 1, ' ');
    put(room, '^');
    put_repeated(room, tildes, '~');
    put(room, '\n');
    return;
  }
  add(text, kUnder);
  add_repeated(text, from - 1, ' ');
  add(text, kCaretColor);
  add(text, '^');
  add_repeated(text, tildes, '~');
  add(text, kReset);
  add(text, '\n');
}

// Adds the source line under a diagnostic, the caret and range below it,
// and the fix below those.
void add_excerpt(StreamText& text, const ShownLine& shown, const Span& where, std::string_view insert, StreamStyle style) {
  if (shown.line == nullptr) return;
  const std::string_view line = shown.line->text;
  const std::size_t digits = decimal_digits(where.start.line);
  Room gutter = room_for(text, 1 + std::max(kGutterWidth, digits) + 3);
  put_repeated(gutter, 1 + kGutterWidth - std::min(kGutterWidth, digits), ' ');
  put_decimal(gutter, where.start.line, digits);
  put(gutter, " | ");
  add_displayed(text, line);
  add(text, '\n');
  // The range stays on the line shown, which may be the first part of a longer one.
  const auto size = static_cast<std::uint32_t>(line.size());
  const std::uint32_t start = std::min(where.start.column, size + 1);
  const std::uint32_t end = std::min(start + std::max<std::uint32_t>(where.length, 1), size + 2);
  const std::uint32_t from = column_seen(line, shown.first_tab, start);
  const std::uint32_t to = column_seen(line, shown.first_tab, end);
  add_caret(text, from, to, style);
  if (insert.empty()) return;
  add(text, kUnder);
  add_repeated(text, from - 1, ' ');
  add_painted(text, style, kFixColor, insert);
  add(text, '\n');
}

// Adds one entry with its excerpt and its notes.
void add_entry(StreamText& text, const Diagnostics& diag, const GnuTexts& texts, const SourceLines& lines,
               LineHints& hints, const StreamEntry& entry, StreamStyle style) {
  const bool warning = entry.severity == Severity::warning && !diag.warnings.as_errors;
  const ShownLine shown = entry.located ? shown_line(lines, entry.where, hints.report) : ShownLine{};
  add_locus(text, texts.path, shown, entry.where, entry.located, style);
  add_kind(text, style, warning ? kWarningColor : kErrorColor, warning ? "warning:" : "error:");
  add_escaped_controls(text, entry.message);
  add_tag(text, texts, entry);
  if (entry.located) add_excerpt(text, shown, entry.where, entry.insert, style);
  for (const Note& note : entry.notes) {
    const ShownLine note_line = shown_line(lines, note.where, hints.note);
    add_locus(text, texts.path, note_line, note.where, true, style);
    add_kind(text, style, kNoteColor, "note:");
    add_escaped_controls(text, note.message);
    add(text, '\n');
    add_excerpt(text, note_line, note.where, {}, style);
  }
}

}  // namespace

std::uint32_t display_column(std::string_view line, std::uint32_t byte_column) {
  return column_seen(line, line.find('\t'), byte_column);
}

std::string count_line(const Diagnostics& diag) {
  const KeptCounts& kept = diag.kept;
  const std::size_t errors = diag.warnings.as_errors ? kept.errors + kept.warnings : kept.errors;
  const std::size_t warnings = kept.errors + kept.warnings - errors;
  return decimal(static_cast<std::uint32_t>(errors)) + (errors == 1 ? " error, " : " errors, ") +
         decimal(static_cast<std::uint32_t>(warnings)) + (warnings == 1 ? " warning" : " warnings");
}

void add_gnu_entries(StreamWriter& writer, const Diagnostics& diag, std::span<const StreamEntry> entries) {
  const GnuTexts texts = gnu_texts(diag);
  LineHints hints;
  for (const StreamEntry& entry : entries) add_entry(writer.text, diag, texts, writer.shown, hints, entry, writer.style);
}

void add_gnu_end(StreamWriter& writer, const Diagnostics& diag) {
  if (diag.kept.errors + diag.kept.warnings != 0) add(writer.text, count_line(diag) + "\n");
}

namespace {

// Puts the numbers in ascending order, each once. Where they lie close
// together, as the lines of a few hundred reports mostly do, a bit for each
// line between the first and the last orders them and drops the repeated
// ones; else they are sorted.
void ascending_once(std::vector<std::uint32_t>& numbers, std::vector<std::uint64_t>& marks) {
  if (std::is_sorted(numbers.begin(), numbers.end(), std::less_equal<>())) return;
  const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
  const std::uint32_t first = *low;
  constexpr std::size_t kBits = 64;
  const std::size_t words = (*high - first) / kBits + 1;
  if (words > 4 * numbers.size() + 64) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return;
  }
  marks.assign(words, 0);
  for (const std::uint32_t number : numbers) {
    const std::uint32_t bit = number - first;
    marks[bit / kBits] |= std::uint64_t{1} << (bit % kBits);
  }
  numbers.clear();
  for (std::size_t word = 0; word < words; ++word) {
    for (std::uint64_t bits = marks[word]; bits != 0; bits &= bits - 1) {
      numbers.push_back(first + static_cast<std::uint32_t>(word * kBits + static_cast<std::size_t>(std::countr_zero(bits))));
    }
  }
}

// Adds the SARIF head before the first results, or before the end when
// there are none.
void begin_sarif(StreamWriter& writer, const Diagnostics& diag) {
  if (!writer.begun) add_sarif_head(writer, diag);
  writer.begun = true;
}

// Writes the reports in hand in the form asked for, their lines read first
// in one pass. What they add is written out once a block is full; should
// the memory run out on the way, nothing of them is added, so that what the
// stream writes later stays whole.
void write_reports(Diagnostics& diag, StreamWriter& writer, std::span<const StreamEntry> entries) {
  const std::size_t mark = writer.text.size;
  const bool begun = writer.begun;
  try {
    keep_places_in_source(diag);
    // The reports' lines lie close together and mostly in order; their
    // notes' lines are fewer and may lie far back: each are put in order on
    // their own, then merged.
    std::vector<std::uint32_t>& reported = writer.numbers[0];
    std::vector<std::uint32_t>& noted = writer.numbers[1];
    std::vector<std::uint32_t>& numbers = writer.numbers[2];
    reported.clear();
    noted.clear();
    for (const StreamEntry& entry : entries) {
      if (!entry.located) continue;
      reported.push_back(entry.where.start.line);
      for (const Note& note : entry.notes) noted.push_back(note.where.start.line);
    }
    ascending_once(reported, writer.marks);
    ascending_once(noted, writer.marks);
    numbers.resize(reported.size() + noted.size());
    numbers.erase(std::set_union(reported.begin(), reported.end(), noted.begin(), noted.end(), numbers.begin()),
                  numbers.end());
    clear_source_lines(writer.shown);
    find_lines(writer.lines, numbers, writer.shown);
    switch (diag.stream) {
      case StreamFormat::gnu: add_gnu_entries(writer, diag, entries); break;
      case StreamFormat::sarif:
        begin_sarif(writer, diag);
        add_sarif_results(writer, diag, entries);
        break;
      case StreamFormat::none: break;
    }
  } catch (...) {
    writer.text.size = mark;
    writer.begun = begun;
    throw;
  }
  writer.written += entries.size();
  if (writer.text.size < kWriteBlock) return;
  write_out(*diag.err, writer.text);
  writer.sent = true;
}

}  // namespace

void write_held_reports(Diagnostics& diag) {
  write_reports(diag, *diag.writer, diag.entries);
  diag.entries.clear();
}

void end_stream(Diagnostics& diag) {
  StreamWriter& writer = *diag.writer;
  write_reports(diag, writer, diag.entries);
  switch (diag.stream) {
    case StreamFormat::gnu: add_gnu_end(writer, diag); break;
    case StreamFormat::sarif:
      begin_sarif(writer, diag);
      add_sarif_end(writer, diag);
      break;
    case StreamFormat::none: break;
  }
  write_out(*diag.err, writer.text);
  diag.err->flush();
  diag.writer = nullptr;
  // The source is not read again.
  writer.lines = {};
}

}  // namespace quorc
