#include "dis/recover.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "dis/listing.hpp"
#include "dis/recover_blocks.hpp"
#include "dis/recover_text.hpp"
#include "lang/header_options.hpp"
#include "lang/limits.hpp"
#include "lang/literals.hpp"
#include "lang/tokens.hpp"
#include "mac/record.hpp"

namespace quorc::dis {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kMacroLevel = 0;  // $MACRO and END_MACRO; the statements stand one level in
constexpr std::size_t kNameField = 1 + mac::kNameMax;      // the length byte and eight bytes
constexpr std::size_t kNameOffset = 2;                     // after the signature
constexpr std::string_view kNoWordBytes{"\0 \t\r\n", 5};  // end a word, a line or the source
constexpr std::array kDeclarations = {
    std::pair{TypeCode::string, keyword::def_str}, std::pair{TypeCode::integer, keyword::def_int},
    std::pair{TypeCode::real, keyword::def_real}, std::pair{TypeCode::character, keyword::def_char}};
constexpr std::string_view kStatementEnd = ";";

// END_MACRO and its ";", the last statement of every macro.
std::string end_macro_statement() { return std::string(keyword::end_macro) + std::string(kStatementEnd); }

// One line of the source, indented.
void add_line(std::string& out, std::size_t depth, std::string_view text) {
  indent(out, depth);
  out += text;
  out += kLineEnd;
}

// A token a source can hold that the scanner gives back as it is: one of
// the characters that are a token alone (not the one opening a comment),
// "++" or "--", or a word, which begins with none of those nor a quote and
// holds no blank, line end, end of the source or character that ends a word.
bool whole_token(std::string_view word, bool upper_case_only) {
  if (word.empty() || (upper_case_only && std::ranges::any_of(word, [](char c) { return c >= 'a' && c <= 'z'; }))) {
    return false;
  }
  if (word.size() == 2 && word[0] == word[1] && kDoublingChars.find(word[0]) != std::string_view::npos) return true;
  if (kSingleCharTokens.find(word.front()) != std::string_view::npos) return word.size() == 1 && word.front() != '{';
  if (word.front() == kStringQuote) return false;
  return std::ranges::none_of(word, [](char c) {
    return kNoWordBytes.find(c) != std::string_view::npos || kWordEnders.find(c) != std::string_view::npos;
  });
}

// A macro name as a source writes it: as it stands when it reads back as one
// word, else as the string literal the scanner made it from (the quotes
// kept, each quote inside doubled); empty when neither gives it back.
std::string macro_name_source(std::string_view name) {
  if (whole_token(name, true)) return std::string(name);
  if (name.size() < 2 || name.front() != kStringQuote || name.back() != kStringQuote) return {};
  const std::string_view inside = name.substr(1, name.size() - 2);
  const auto unwritable = [](char c) { return (c >= 'a' && c <= 'z') || c == '\0' || c == '\r' || c == '\n'; };
  if (std::ranges::any_of(inside, unwritable)) return {};
  std::string text(1, kStringQuote);
  for (const char c : inside) {
    text += c;
    if (c == kStringQuote) text += c;
  }
  return text + kStringQuote;
}

// The lines of the statements with each label a GOTO or CALL needs at
// the first place of its address, on a line of its own.
void print_code(const RecoveredCode& code, std::string& out) {
  std::size_t from = 0;
  if (!code.labels.empty()) {
    std::set<std::size_t> placed;
    for (const LabelPlace& place : code.places) {
      if (!code.labels.contains(place.address) || !placed.insert(place.address).second) continue;
      out.append(code.texts, from, place.at - from);
      add_line(out, place.depth, label_name(place.address) + ":");
      from = place.at;
    }
  }
  out.append(code.texts, from);
}

// The header options of a record: its key, mode and flags; a fault text
// when the header holds what no option gives.
std::string header_options(const mac::RecordHead& head, KeyLiterals& keys, std::string& why) {
  std::string text;
  if (head.key != KeyCode{}) {
    const std::optional<std::string>& key = key_literal(keys, head.key);
    if (!key) why = "a key that no key name gives";
    text += " " + std::string(keyword::to) + " " + key.value_or("?");
  }
  const auto mode = std::ranges::find(kModeOptions, head.mode, &ModeOption::mode);
  if (mode == kModeOptions.end()) why = "a mode that no FROM option gives";
  if (mode != kModeOptions.end() && mode->mode != kModeOptions.front().mode) {
    text += " " + std::string(keyword::from) + " " + std::string(mode->name);
  }
  std::uint8_t named = 0;
  for (const FlagOption& option : kFlagOptions) {
    if ((head.flags & option.bit) == 0) continue;
    named = static_cast<std::uint8_t>(named | option.bit);
    text += " " + std::string(option.name);
  }
  if (named != head.flags) why = "flags that no option sets";
  return text;
}

// The problem of a record's header, or empty: what the compiler could not
// have written there.
std::string header_fault(const mac::Record& record) {
  if (!record.oddity.empty()) return std::string(record.oddity);
  if (macro_name_source(record.head.name).empty()) return "a macro name that no source can write";
  const std::span<const std::uint8_t> field = record.header.subspan(kNameOffset, kNameField);
  if (std::ranges::any_of(field.subspan(1 + record.head.name.size()), [](std::uint8_t b) { return b != 0; })) {
    return "bytes after the macro name that are not zero";
  }
  std::size_t total = 0;
  for (const std::uint8_t count : record.head.variable_counts) total += count;
  if (total > kMaxVariables) return "more variables than a macro may declare";
  return {};
}

// DEF_ statements giving every slot of the record its made-up name.
void print_declarations(const VariableCounts& vars, std::string& out) {
  for (const auto& [type, keyword] : kDeclarations) {
    const std::size_t count = declared(vars, type);
    if (count == 0) continue;
    std::string names;
    for (std::size_t slot = 1; slot <= count; ++slot) names += (slot > 1 ? ", " : "") + variable_name(type, slot);
    add_line(out, 1, std::string(keyword) + "(" + names + ");");
  }
}

// One record's macro; its fault, if any.
std::optional<RecoveryFault> recover_macro(const mac::Record& record, std::string& out, RecoveryStore& store) {
  std::string why = header_fault(record);
  const std::string options = header_options(record.head, store.keys, why);
  const std::string name = why.empty() ? macro_name_source(record.head.name) : record.head.name;
  add_line(out, 0, std::string(kMacroDirective) + " " + name + options + ";");
  if (!why.empty()) {
    add_line(out, 1, "{ not recovered: " + why + " }");
    add_line(out, kMacroLevel, end_macro_statement());
    return RecoveryFault{record.head.name, record.offset, address_text(record.offset), why};
  }
  VariableCounts vars;
  vars.counts = record.head.variable_counts;
  print_declarations(vars, out);
  const RecoveredCode& code = recover_code(record.code, vars, store);
  print_code(code, out);
  if (!code.fault) return std::nullopt;
  add_line(out, 1, "{ not recovered from " + address_text(code.fault->address) + ": " + code.fault->why + " }");
  add_line(out, kMacroLevel, end_macro_statement());
  return RecoveryFault{record.head.name, code.fault->address, record.head.name + " " + address_text(code.fault->address),
                       code.fault->why};
}

// The name of the file without its directories, for $MACRO_FILE; empty
// when it is no word a source can hold.
std::string macro_file_word(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return whole_token(base, false) ? std::string(base) : std::string();
}

}  // namespace

void recover_start(std::string_view mac_file_name, std::string& out) {
  if (const std::string word = macro_file_word(mac_file_name); !word.empty()) {
    add_line(out, 0, std::string(kMacroFileDirective) + " " + word + ";");
  }
}

void recover_record(Recovery& recovery, const mac::Record& record, std::string& out) {
  out += kLineEnd;
  std::optional<RecoveryFault> fault = recover_macro(record, out, recovery.store);
  if (fault && !recovery.fault) recovery.fault = std::move(fault);
  ++recovery.records;
}

void recover_end(Recovery& recovery, const std::optional<mac::Malformed>& malformed) {
  if (malformed && !recovery.fault) {
    recovery.fault = RecoveryFault{{}, malformed->offset, address_text(malformed->offset), std::string(malformed->what)};
  }
  if (recovery.records == 0 && !recovery.fault) recovery.fault = RecoveryFault{{}, 0, {}, "no record"};
}

RecoveredSource recover_source(std::span<const std::uint8_t> mac_file, std::string_view mac_file_name) {
  RecoveredSource source;
  const mac::DecodedFile file = mac::decode_records(mac_file);
  recover_start(mac_file_name, source.text);
  Recovery recovery;
  for (const mac::Record& record : file.records) recover_record(recovery, record, source.text);
  recover_end(recovery, file.malformed);
  source.records = recovery.records;
  source.fault = std::move(recovery.fault);
  return source;
}

}  // namespace quorc::dis
