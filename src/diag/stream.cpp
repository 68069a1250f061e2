#include "diag/stream.hpp"

#include <algorithm>
#include <array>
#include <bit>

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
               std::size_t& hint, const StreamEntry& entry, StreamStyle style) {
  const bool warning = entry.severity == Severity::warning && !diag.warnings.as_errors;
  const ShownLine shown = entry.located ? shown_line(lines, entry.where, hint) : ShownLine{};
  add_locus(text, texts.path, shown, entry.where, entry.located, style);
  add_kind(text, style, warning ? kWarningColor : kErrorColor, warning ? "warning:" : "error:");
  add_escaped_controls(text, entry.message);
  add_tag(text, texts, entry);
  if (entry.located) add_excerpt(text, shown, entry.where, entry.insert, style);
  for (const Note& note : entry.notes) {
    const ShownLine note_line = shown_line(lines, note.where, hint);
    add_locus(text, texts.path, note_line, note.where, true, style);
    add_kind(text, style, kNoteColor, "note:");
    add_escaped_controls(text, note.message);
    add(text, '\n');
    add_excerpt(text, note_line, note.where, {}, style);
  }
}

}  // namespace

std::vector<std::uint32_t> lines_needed(const StreamEntries& entries) {
  std::vector<std::uint32_t> numbers;
  numbers.reserve(entries.size());
  std::uint32_t last = 0;
  for (const StreamEntry& entry : entries) {
    if (!entry.located) continue;
    numbers.push_back(entry.where.start.line);
    for (const Note& note : entry.notes) numbers.push_back(note.where.start.line);
  }
  for (const std::uint32_t number : numbers) last = std::max(last, number);
  // Where the lines lie close together, as they do in a long stream, a bit
  // for each line up to the last orders them and drops the repeated ones;
  // else they are sorted.
  constexpr std::size_t kBits = 64;
  const std::size_t words = last / kBits + 1;
  if (words > 4 * numbers.size() + 1024) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
  }
  std::vector<std::uint64_t> marked(words);
  for (const std::uint32_t number : numbers) marked[number / kBits] |= std::uint64_t{1} << (number % kBits);
  numbers.clear();
  for (std::size_t word = 0; word < words; ++word) {
    for (std::uint64_t bits = marked[word]; bits != 0; bits &= bits - 1) {
      numbers.push_back(static_cast<std::uint32_t>(word * kBits + static_cast<std::size_t>(std::countr_zero(bits))));
    }
  }
  return numbers;
}

const SourceLine* find_source_line(const std::vector<SourceLine>& lines, std::uint32_t number, std::size_t& hint) {
  std::size_t at = hint;
  if (at >= lines.size() || lines[at].number != number) ++at;
  if (at >= lines.size() || lines[at].number != number) {
    at = static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.end(), number,
                                                   [](const SourceLine& line, std::uint32_t n) { return line.number < n; }) -
                                  lines.begin());
    if (at >= lines.size() || lines[at].number != number) return nullptr;
  }
  hint = at;
  return &lines[at];
}

void keep_source_line(SourceLines& lines, std::uint32_t number, std::uint64_t offset, std::string_view text) {
  constexpr std::size_t kBlockSize = std::size_t{1} << 16;
  if (lines.room < text.size()) {
    lines.room = std::max(kBlockSize, text.size());
    lines.blocks.push_back(std::make_unique_for_overwrite<char[]>(lines.room));
    lines.free = lines.blocks.back().get();
  }
  const std::string_view kept(lines.free, text.size());
  std::copy(text.begin(), text.end(), lines.free);
  lines.free += text.size();
  lines.room -= text.size();
  lines.lines.push_back({number, offset, kept});
}

std::uint32_t display_column(std::string_view line, std::uint32_t byte_column) {
  return column_seen(line, line.find('\t'), byte_column);
}

std::string count_line(const Diagnostics& diag) {
  const StreamEntries& entries = diag.entries;
  const bool as_errors = diag.warnings.as_errors;
  const auto errors = static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [as_errors](const StreamEntry& e) {
    return e.severity == Severity::error || as_errors;
  }));
  const std::size_t warnings = entries.size() - errors;
  return decimal(static_cast<std::uint32_t>(errors)) + (errors == 1 ? " error, " : " errors, ") +
         decimal(static_cast<std::uint32_t>(warnings)) + (warnings == 1 ? " warning" : " warnings");
}

void write_gnu_stream(std::ostream& err, const Diagnostics& diag, const SourceLines& lines, StreamStyle style) {
  const GnuTexts texts = gnu_texts(diag);
  StreamText text = stream_text();
  std::size_t hint = 0;
  for (const StreamEntry& entry : diag.entries) {
    add_entry(text, diag, texts, lines, hint, entry, style);
    if (text.size >= kWriteBlock) write_out(err, text);
  }
  if (!diag.entries.empty()) add(text, count_line(diag) + "\n");
  write_out(err, text);
  err.flush();
}

}  // namespace quorc
