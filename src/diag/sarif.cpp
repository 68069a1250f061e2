// The SARIF form of the diagnostics stream, written by hand: the standard
// library is all the compiler uses.
#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "diag/stream.hpp"
#include "diag/stream_text.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

constexpr std::string_view kSchema = "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// The bytes a JSON string literal cannot hold as they are: quotes,
// backslashes, control bytes and every byte that is no ASCII.
struct JsonSpecial {
  static constexpr bool is(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '"' || c == '\\' || byte < 0x20 || byte >= 0x7F;
  }
  static constexpr bool in_word(std::uint64_t word) {
    return (word & kEveryHighBit) != 0 || any_byte_below(word, 0x20) || any_byte_is(word, 0x7F) ||
           any_byte_is(word, '"') || any_byte_is(word, '\\');
  }
};

// Adds a JSON string literal of the bytes: quotes, backslashes and control
// bytes escaped; a byte that is no ASCII is passed as the code point of the
// same number, so that the log is valid UTF-8 whatever the source's bytes.
// The runs between such bytes are added whole.
void add_json_string(StreamText& out, std::string_view text) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  add(out, '"');
  std::size_t run = 0;
  for (std::size_t at = find_picked<JsonSpecial>(text, 0); at < text.size(); at = find_picked<JsonSpecial>(text, at + 1)) {
    add(out, text.substr(run, at - run));
    run = at + 1;
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      add(out, '\\');
      add(out, c);
    } else if (byte < 0x20 || byte == 0x7F) {
      add(out, "\\u00");
      add(out, kHexDigits[byte >> 4u]);
      add(out, kHexDigits[byte & 15u]);
    } else {
      add(out, static_cast<char>(0xC0 | (byte >> 6u)));
      add(out, static_cast<char>(0x80 | (byte & 0x3Fu)));
    }
  }
  add(out, text.substr(run));
  add(out, '"');
}

std::string json_string(std::string_view text) {
  StreamText out;
  add_json_string(out, text);
  return std::string(written(out));
}

// The path as a relative URI reference: every byte but the unreserved ones
// and '/' percent-encoded.
std::string uri_of(std::string_view path) {
  std::string uri;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      uri += escape;
    }
  }
  return uri;
}

// Adds a region: the line, the columns (one a byte) and, where the line is
// known, the byte offset in the source.
void add_region(StreamText& text, const SourceLines& lines, std::size_t& hint, const Span& where) {
  add(text, "{\"startLine\": ");
  add_decimal(text, where.start.line);
  add(text, ", \"startColumn\": ");
  add_decimal(text, where.start.column);
  add(text, ", \"endColumn\": ");
  add_decimal(text, static_cast<std::uint32_t>(where.start.column + where.length));
  if (const SourceLine* line = find_source_line(lines.lines, where.start.line, hint)) {
    add(text, ", \"byteOffset\": ");
    add_decimal(text, line->offset + where.start.column - 1);
    add(text, ", \"byteLength\": ");
    add_decimal(text, where.length);
  }
  add(text, '}');
}

void add_physical_location(StreamText& text, const SourceLines& lines, std::size_t& hint, const Span& where) {
  add(text, "{\"artifactLocation\": {\"index\": 0}, \"region\": ");
  add_region(text, lines, hint, where);
  add(text, '}');
}

// The rules are the error table's rows, then the named warnings': an entry's
// index among them, and its id (the error number, or the warning's name).
std::size_t rule_index(const StreamEntry& entry) {
  if (entry.warning && entry.number != Error::macro_file_defined) {
    return kErrorTable.size() + static_cast<std::size_t>(*entry.warning);
  }
  for (std::size_t i = 0; i < kErrorTable.size(); ++i) {
    if (kErrorTable[i].number == entry.number) return i;
  }
  return 0;
}

std::string rule_id(Error number) { return decimal(static_cast<std::uint16_t>(number)); }

std::string entry_rule_id(const StreamEntry& entry) {
  if (entry.warning && entry.number != Error::macro_file_defined) return std::string(warning_row(*entry.warning).name);
  return rule_id(entry.number);
}

std::string rule(std::string_view id, std::string_view description, std::string_view level) {
  return "          {\"id\": " + json_string(id) + ", \"shortDescription\": {\"text\": " + json_string(description) +
         "}, \"defaultConfiguration\": {\"level\": " + json_string(level) + "}}";
}

std::string rules() {
  std::string text;
  for (const ErrorRow& row : kErrorTable) {
    if (!text.empty()) text += ",\n";
    text += rule(rule_id(row.number), row.format, row.severity == Severity::warning ? "warning" : "error");
  }
  for (const WarningRow& row : kWarningTable) text += ",\n" + rule(row.name, row.summary, "warning");
  return text;
}

// The JSON strings that most results repeat, made once for the log: the
// ids of the named warnings and the levels.
struct RepeatedTexts {
  std::array<std::string, kWarningTable.size()> warning_ids;
  std::string warning = json_string("warning");
  std::string error = json_string("error");
};

RepeatedTexts repeated_texts() {
  RepeatedTexts texts;
  for (const WarningRow& row : kWarningTable) texts.warning_ids[static_cast<std::size_t>(row.id)] = json_string(row.name);
  return texts;
}

void add_result(StreamText& text, const Diagnostics& diag, const StreamEntry& entry, const SourceLines& lines,
                LineHints& hints, const RepeatedTexts& repeated) {
  const bool warning = entry.severity == Severity::warning && !diag.warnings.as_errors;
  add(text, "        {\"ruleId\": ");
  if (entry.warning && entry.number != Error::macro_file_defined) {
    add(text, repeated.warning_ids[static_cast<std::size_t>(*entry.warning)]);
  } else {
    add_json_string(text, entry_rule_id(entry));
  }
  add(text, ", \"ruleIndex\": ");
  add_decimal(text, rule_index(entry));
  add(text, ", \"level\": ");
  add(text, warning ? repeated.warning : repeated.error);
  add(text, ", \"message\": {\"text\": ");
  add_json_string(text, entry.message);
  add(text, '}');
  if (!entry.located) {
    add(text, '}');
    return;
  }
  add(text, ", \"locations\": [{\"physicalLocation\": ");
  add_physical_location(text, lines, hints.report, entry.where);
  add(text, "}]");
  if (!entry.notes.empty()) {
    add(text, ", \"relatedLocations\": [");
    for (std::size_t i = 0; i < entry.notes.size(); ++i) {
      if (i != 0) add(text, ", ");
      add(text, "{\"id\": ");
      add_decimal(text, i);
      add(text, ", \"physicalLocation\": ");
      add_physical_location(text, lines, hints.note, entry.notes[i].where);
      add(text, ", \"message\": {\"text\": ");
      add_json_string(text, entry.notes[i].message);
      add(text, "}}");
    }
    add(text, ']');
  }
  if (!entry.insert.empty()) {
    const Span at{entry.where.start, 0};
    add(text, ", \"fixes\": [{\"description\": {\"text\": ");
    add_json_string(text, "insert '" + entry.insert + "'");
    add(text, "}, \"artifactChanges\": [{\"artifactLocation\": {\"index\": 0}, \"replacements\": [{\"deletedRegion\": ");
    add_region(text, lines, hints.report, at);
    add(text, ", \"insertedContent\": {\"text\": ");
    add_json_string(text, entry.insert);
    add(text, "}}]}]}]");
  }
  add(text, '}');
}

}  // namespace

void add_sarif_head(StreamWriter& writer, const Diagnostics& diag) {
  StreamText& text = writer.text;
  add(text, "{\n  \"$schema\": " + json_string(kSchema) + ",\n  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n");
  add(text, "      \"tool\": {\"driver\": {\"name\": \"quorc\", \"version\": " + json_string(writer.version) +
                ", \"rules\": [\n" + rules() + "\n      ]}},\n");
  if (!diag.host_path.empty()) {
    add(text, "      \"artifacts\": [{\"location\": {\"uri\": " + json_string(uri_of(diag.host_path)) + "}}],\n");
  }
  add(text, "      \"columnKind\": \"unicodeCodePoints\",\n      \"results\": [");
}

void add_sarif_results(StreamWriter& writer, const Diagnostics& diag, std::span<const StreamEntry> entries) {
  LineHints hints;
  const RepeatedTexts repeated = repeated_texts();
  bool first = writer.written == 0;
  for (const StreamEntry& entry : entries) {
    add(writer.text, first ? "\n" : ",\n");
    first = false;
    add_result(writer.text, diag, entry, writer.shown, hints, repeated);
  }
}

void add_sarif_end(StreamWriter& writer, const Diagnostics& diag) {
  const bool none = diag.kept.errors + diag.kept.warnings == 0;
  add(writer.text, none ? "]\n" : "\n      ]\n");
  add(writer.text, "    }\n  ]\n}\n");
}

}  // namespace quorc
