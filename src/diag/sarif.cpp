// The SARIF form of the diagnostics stream, written by hand: the standard
// library is all the compiler uses.
#include <cstdio>
#include <string>

#include "diag/stream.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

constexpr std::string_view kSchema = "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// A JSON string literal of the bytes: quotes, backslashes and control bytes
// escaped; a byte that is no ASCII is passed as the code point of the same
// number, so that the log is valid UTF-8 whatever the source's bytes.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else if (byte >= 0x80) {
      out += static_cast<char>(0xC0 | (byte >> 6u));
      out += static_cast<char>(0x80 | (byte & 0x3Fu));
    } else {
      out += c;
    }
  }
  return out + "\"";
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

const SourceLine* line_of(const SourceLines& lines, std::uint32_t number) {
  for (const SourceLine& line : lines) {
    if (line.number == number) return &line;
  }
  return nullptr;
}

// A region: the line, the columns (one a byte) and, where the line is known,
// the byte offset in the source.
std::string region(const SourceLines& lines, const Span& where) {
  std::string text = "{\"startLine\": " + decimal(where.start.line) + ", \"startColumn\": " + decimal(where.start.column) +
                     ", \"endColumn\": " + decimal(where.start.column + where.length);
  if (const SourceLine* line = line_of(lines, where.start.line)) {
    text += ", \"byteOffset\": " + decimal(static_cast<unsigned long>(line->offset + where.start.column - 1)) +
            ", \"byteLength\": " + decimal(where.length);
  }
  return text + "}";
}

std::string physical_location(const SourceLines& lines, const Span& where) {
  return "{\"artifactLocation\": {\"index\": 0}, \"region\": " + region(lines, where) + "}";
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

std::string result(const Diagnostics& diag, const StreamEntry& entry, const SourceLines& lines) {
  const bool warning = entry.severity == Severity::warning && !diag.warnings.as_errors;
  std::string text = "        {\"ruleId\": " + json_string(entry_rule_id(entry)) +
                     ", \"ruleIndex\": " + decimal(static_cast<unsigned long>(rule_index(entry))) +
                     ", \"level\": " + json_string(warning ? "warning" : "error") +
                     ", \"message\": {\"text\": " + json_string(entry.message) + "}";
  if (!entry.located) return text + "}";
  text += ", \"locations\": [{\"physicalLocation\": " + physical_location(lines, entry.where) + "}]";
  if (!entry.notes.empty()) {
    text += ", \"relatedLocations\": [";
    for (std::size_t i = 0; i < entry.notes.size(); ++i) {
      if (i != 0) text += ", ";
      text += "{\"id\": " + decimal(static_cast<unsigned long>(i)) +
              ", \"physicalLocation\": " + physical_location(lines, entry.notes[i].where) +
              ", \"message\": {\"text\": " + json_string(entry.notes[i].message) + "}}";
    }
    text += "]";
  }
  if (!entry.insert.empty()) {
    const Span at{entry.where.start, 0};
    text += ", \"fixes\": [{\"description\": {\"text\": " + json_string("insert '" + entry.insert + "'") +
            "}, \"artifactChanges\": [{\"artifactLocation\": {\"index\": 0}, \"replacements\": [{\"deletedRegion\": " +
            region(lines, at) + ", \"insertedContent\": {\"text\": " + json_string(entry.insert) + "}}]}]}]";
  }
  return text + "}";
}

}  // namespace

void write_sarif_log(std::ostream& err, const Diagnostics& diag, const SourceLines& lines, std::string_view version) {
  std::string text = "{\n  \"$schema\": " + json_string(kSchema) + ",\n  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n";
  text += "      \"tool\": {\"driver\": {\"name\": \"quorc\", \"version\": " + json_string(version) + ", \"rules\": [\n" +
          rules() + "\n      ]}},\n";
  if (!diag.host_path.empty()) {
    text += "      \"artifacts\": [{\"location\": {\"uri\": " + json_string(uri_of(diag.host_path)) + "}}],\n";
  }
  text += "      \"columnKind\": \"unicodeCodePoints\",\n      \"results\": [";
  for (std::size_t i = 0; i < diag.entries.size(); ++i) {
    text += i == 0 ? "\n" : ",\n";
    text += result(diag, diag.entries[i], lines);
  }
  text += diag.entries.empty() ? "]\n" : "\n      ]\n";
  text += "    }\n  ]\n}\n";
  err.write(text.data(), static_cast<std::streamsize>(text.size()));
  err.flush();
}

}  // namespace quorc
