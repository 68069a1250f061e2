/*
 * Answers the editor's requests about an open document as JSON in the protocol's shape. Most
 * answers come from the document's token analysis and the language tables: a cursor place becomes
 * a byte offset, then a token, then a declaration in its macro or a table row. Only diagnostics
 * runs the compiler, on the text in memory, and collects the results through callbacks. Offsets go
 * back to the editor as lines and UTF-16 units through range_json, or span_range for the
 * compiler's places. The text and the analysis of an OpenDocument must belong together, since
 * token offsets are used on the text unchecked.
 */
#include "lsp/features.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <vector>

#include "diag/diagnostics.hpp"
#include "driver/run_compiler.hpp"
#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/header_options.hpp"
#include "lang/keys.hpp"
#include "lang/opcodes.hpp"
#include "lang/sysvars.hpp"
#include "lang/tokens.hpp"
#include "text/text.hpp"

namespace quorc::lsp {
namespace {

// The protocol's severities and completion kinds.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kKindFunction = 3;
constexpr int kKindVariable = 6;
constexpr int kKindKeyword = 14;
constexpr int kKindConstant = 21;
constexpr int kKindProperty = 10;
constexpr int kKindReference = 18;
// Symbol kinds are numbered apart from completion kinds in the protocol: a function is 12 here and
// 3 there.
constexpr int kSymbolFunction = 12;
constexpr int kSymbolVariable = 13;
constexpr int kSymbolKey = 20;

// Two upper-case digits for the low byte of each value, with blanks between: 26 and 5 give "1A
// 05". The buffer holds the two digits and the closing zero.
std::string hex_bytes(std::initializer_list<unsigned> bytes) {
  std::string text;
  for (const unsigned byte : bytes) {
    std::array<char, 4> hex{};
    std::snprintf(hex.data(), hex.size(), "%02X", byte & 0xFF);
    if (!text.empty()) text += ' ';
    text += hex.data();
  }
  return text;
}

// The page prefix (when there is one) and the code.
std::string code_bytes(unsigned prefix, unsigned code) { return prefix != 0 ? hex_bytes({prefix, code}) : hex_bytes({code}); }

// Gives "()" for an empty list; callers that want other words for it test the count first.
std::string arguments(const ArgList& args) {
  std::string text = "(";
  for (std::uint8_t i = 0; i < args.count; ++i) {
    if (i > 0) text += ", ";
    text += arg_name(args.types[i]);
  }
  return text + ")";
}

std::string command_code(const CommandRow& row) {
  // A simple command has no page prefix of its own: its code follows the opcode of the general
  // editor command. The other kinds carry their own prefix and code.
  if (row.kind == CommandKind::simple) {
    const OpcodeRow& op = opcode_row(Op::editor_command);
    return code_bytes(op.page, op.code) + " " + hex_bytes({row.code});
  }
  return code_bytes(row.prefix, row.code);
}

std::string command_text(const CommandRow& row) {
  return "**" + std::string(row.name) + "** editor command\n\narguments: " +
         (row.args.count == 0 ? std::string("none") : arguments(row.args)) + "\n\ncode: `" + command_code(row) + "`" +
         (row.kind == CommandKind::simple ? "\n\nbound by `CMD_TO_KEY`" : "");
}

std::string function_text(const FunctionRow& row) {
  if (row.kind == FunctionKind::constant) {
    // A constant keeps its value in the two code fields, the high part in the prefix: prefix 1 and
    // code 2 give 258, shown as $0102.
    const unsigned value = row.prefix * 256u + row.code;
    std::array<char, 8> hex{};
    std::snprintf(hex.data(), hex.size(), "$%04X", value);
    return "**" + std::string(row.name) + "** named constant\n\nvalue: " + std::to_string(value) + " (" + hex.data() + ")";
  }
  return "**" + std::string(row.name) + "** function\n\narguments: " +
         (row.args.count == 0 ? std::string("none") : arguments(row.args)) +
         "\n\nresult: " + std::string(type_name(row.result)) + "\n\ncode: `" + code_bytes(row.prefix, row.code) + "`";
}

std::string sysvar_text(const SysVarRow& row) {
  return "**" + std::string(row.name) + "** system variable\n\ntype: " + std::string(type_name(row.type)) +
         "\n\nassignable with `:=`\n\nread: `" + code_bytes(row.prefix, row.read_code) + "`, assign: `" +
         code_bytes(row.prefix, row.write_code) + "`";
}

// Indexed by the value of a Combination, so the order must follow that enumeration.
constexpr std::array kCombinationNames = {"plain", "Shift", "Ctrl", "Alt"};

// The name comes without its brackets and may carry a prefix for the combination. An unknown key
// gives an empty text, which hover turns into no answer.
std::string key_text(std::string_view name) {
  const KeyNameParts parts = split_key_prefix(name);
  const KeyRow* row = find_key_row(parts.row_name);
  if (row == nullptr) return {};
  const KeyCode code = key_code(*row, parts.combination);
  const std::string combination = kCombinationNames[static_cast<std::size_t>(parts.combination)];
  // An empty KeyCode marks a combination the key lacks, so there are no bytes to show.
  if (code == KeyCode{}) return "**<" + std::string(name) + ">** the key " + std::string(row->name) + " has no " + combination + " combination";
  return "**<" + std::string(name) + ">** key " + std::string(row->name) + ", " + combination + "\n\nbytes: `" +
         hex_bytes({code.character, code.scan}) + "`";
}

// The text of a declaration: "DEF_INT(COUNT)", or the label.
std::string declaration_text(const OpenDocument& document, const Symbol& symbol) {
  // A symbol without a type is a label; read_body gives each variable one.
  if (!symbol.type) return "**" + symbol.name + "** label";
  std::string_view word = keyword::def_int;
  switch (*symbol.type) {
    case TypeCode::string: word = keyword::def_str; break;
    case TypeCode::integer: word = keyword::def_int; break;
    case TypeCode::real: word = keyword::def_real; break;
    case TypeCode::character: word = keyword::def_char; break;
  }
  // The symbol's token index is good only in the analysis it was found in, so symbol and document
  // must match.
  const Token& token = document.analysis.tokens[symbol.token];
  const TextPosition at = document.text.position_of(token.offset);
  // The protocol counts lines from 0, the reader from 1.
  return "**" + symbol.name + "** " + std::string(type_name(*symbol.type)) + " variable\n\n`" + std::string(word) +
         "(" + symbol.name + ")` on line " + std::to_string(at.line + 1);
}

// What a word names: a variable or label of its macro first (it wins only
// where it is declared), then the tables.
std::string word_text(const OpenDocument& document, std::size_t index) {
  const Token& token = document.analysis.tokens[index];
  // Declarations are looked up in the word's own macro, so a variable of another macro does not
  // hide a command or function of the same name.
  if (const Macro* macro = macro_of(document.analysis, index)) {
    if (const Symbol* symbol = find_symbol(*macro, token.name)) return declaration_text(document, *symbol);
  }
  if (const CommandRow* row = find_command(token.name)) return command_text(*row);
  if (const FunctionRow* row = find_function(token.name)) return function_text(*row);
  if (const SysVarRow* row = find_sysvar(token.name)) return sysvar_text(*row);
  // An unknown word gives an empty text, which hover takes as nothing to show.
  return {};
}

std::optional<std::size_t> token_at_position(const OpenDocument& document, TextPosition position) {
  return token_at(document.analysis, document.text.offset_of(position));
}

Json item(std::string_view label, int kind, std::string detail) {
  return Json{{"label", std::string(label)}, {"kind", kind}, {"detail", std::move(detail)}};
}

// The bare name when there are no arguments, without empty parentheses.
std::string signature_label(std::string_view name, const ArgList& args) {
  return std::string(name) + (args.count == 0 ? std::string() : arguments(args));
}

// The items where a statement or an operand may stand.
void add_language_items(Json& items) {
  for (const CommandRow& row : kCommandTable) {
    // Offers a row only when a lookup of its name leads back to it, so a name that stands in the
    // table twice appears once and matches what hover shows. The test compares addresses, so the
    // loop must go by reference; a copy of the row would not match. The other tables are filtered
    // in the same way.
    if (find_command(row.name) != &row) continue;
    items.push_back(item(row.name, kKindFunction, "command " + signature_label(row.name, row.args)));
  }
  for (const FunctionRow& row : kFunctionTable) {
    if (find_function(row.name) != &row) continue;
    if (row.kind == FunctionKind::constant) {
      items.push_back(item(row.name, kKindConstant, "constant " + std::to_string(row.prefix * 256u + row.code)));
    } else {
      items.push_back(item(row.name, kKindFunction, signature_label(row.name, row.args) + " : " + std::string(type_name(row.result))));
    }
  }
  for (const SysVarRow& row : kSysVarTable) {
    if (find_sysvar(row.name) != &row) continue;
    items.push_back(item(row.name, kKindProperty, "system variable : " + std::string(type_name(row.type))));
  }
  for (const std::string_view word : keyword::statement_words) items.push_back(item(word, kKindKeyword, "statement"));
  for (const std::string_view word : {keyword::then, keyword::loop_do}) items.push_back(item(word, kKindKeyword, "keyword"));
}

// The key names that begin with what is typed after '<'.
void add_key_items(Json& items, std::string_view typed) {
  // Builds up to four names for each key, one for each combination, and keeps those that have a
  // code and begin with the typed text. The typed text must be upper-cased already, as the
  // comparison is exact.
  for (const KeyRow& row : kKeyTable) {
    if (find_key_row(row.name) != &row) continue;
    std::array<std::pair<std::string, Combination>, 4> names = {{
        {std::string(row.name), Combination::plain},
        {std::string(kShiftPrefix) + std::string(row.name), Combination::shift},
        {"CTRL" + std::string(row.name), Combination::ctrl},
        {"ALT" + std::string(row.name), Combination::alt},
    }};
    for (const auto& [name, combination] : names) {
      const KeyCode code = key_code(row, combination);
      if (code == KeyCode{} || !name.starts_with(typed)) continue;
      // Only a name that reads back as this key is offered.
      const KeyNameParts parts = split_key_prefix(name);
      // A prefix and a row name put together can split in another way, into a different key or
      // combination. Such a name would stand for something else in the source.
      if (find_key_row(parts.row_name) != &row || parts.combination != combination) continue;
      items.push_back(item(name, kKindConstant, "key " + hex_bytes({code.character, code.scan})));
    }
  }
}

void add_header_items(Json& items, bool after_from) {
  // Right after FROM a mode is expected, so the other header words are left out.
  if (after_from) {
    for (const ModeOption& option : kModeOptions) items.push_back(item(option.name, kKindKeyword, "mode"));
    return;
  }
  items.push_back(item(keyword::to, kKindKeyword, "the key that runs the macro"));
  items.push_back(item(keyword::from, kKindKeyword, "the mode the macro runs from"));
  for (const FlagOption& option : kFlagOptions) items.push_back(item(option.name, kKindKeyword, "flag " + hex_bytes({option.bit})));
}

// ASCII letters, digits and '_' only, which is narrower than the words of the token cutter: going
// back from the cursor in "$MAC" stops after the '$'.
bool is_key_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// The call whose argument list holds the cursor: the row's name and
// arguments and the argument the cursor is in.
struct OpenCall {
  // The name and the arguments point into the row that was found; the label is a string of its
  // own.
  std::string_view name;
  const ArgList* args = nullptr;
  std::size_t active = 0;
  std::string label;
};

std::optional<OpenCall> open_call(const OpenDocument& document, std::size_t offset) {
  const auto& tokens = document.analysis.tokens;
  // The tokens before the cursor, back to the start of the statement.
  auto end = std::lower_bound(tokens.begin(), tokens.end(), offset,
                              [](const Token& token, std::size_t at) { return token.offset < at; });
  // Walks back from the cursor. A ')' opens a nested list that its '(' closes again, and commas
  // count only outside such lists. In "F(A, G(B, C), " the last comma counts, the one inside G
  // does not and the one after A does, so the cursor is in argument 2 of F, counted from 0.
  // Parentheses inside strings and comments do not disturb this, as those are tokens of other
  // kinds.
  int depth = 0;
  std::size_t commas = 0;
  for (auto it = end; it != tokens.begin();) {
    --it;
    if (it->kind != TokenKind::punct) continue;
    const char c = it->name[0];
    // A ';' ends the statement before, so no call can be open across it.
    if (c == ';') return std::nullopt;
    if (c == ')') ++depth;
    if (c == ',' && depth == 0) ++commas;
    if (c != '(') continue;
    if (depth > 0) {
      --depth;
      continue;
    }
    // A '(' with no word before it only groups an expression; the search ends there and does not
    // go on to a call further out.
    if (it == tokens.begin() || std::prev(it)->kind != TokenKind::word) return std::nullopt;
    const std::string& name = std::prev(it)->name;
    if (const CommandRow* row = find_command(name)) return OpenCall{row->name, &row->args, commas, "command " + signature_label(row->name, row->args)};
    // A named constant stands in the same table but takes no arguments, so it opens no call.
    if (const FunctionRow* row = find_function(name); row != nullptr && row->kind == FunctionKind::function) {
      return OpenCall{row->name, &row->args, commas, signature_label(row->name, row->args) + " : " + std::string(type_name(row->result))};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

Json location(const OpenDocument& document, const Token& token) {
  return Json{{"uri", document.uri}, {"range", range_json(document.text, token.offset, token.length)}};
}

// The macro and the name of the symbol under the cursor, when it is a
// variable or a label of that macro.
struct NamedSymbol {
  const Macro* macro = nullptr;
  const Symbol* symbol = nullptr;
};

// Yields the macro with a null symbol when the word is not declared in it, so callers must test
// the symbol and not the macro.
NamedSymbol symbol_at(const OpenDocument& document, TextPosition position) {
  const auto index = token_at_position(document, position);
  if (!index) return {};
  const Token& token = document.analysis.tokens[*index];
  if (token.kind != TokenKind::word && token.kind != TokenKind::label) return {};
  const Macro* macro = macro_of(document.analysis, *index);
  if (macro == nullptr) return {};
  return {macro, find_symbol(*macro, token.name)};
}

}  // namespace

Json range_json(const TextDocument& document, std::size_t offset, std::size_t length) {
  // Both ends are converted on their own, so a range may cross lines. An end past the text is
  // clamped by position_of.
  const TextPosition start = document.position_of(offset);
  const TextPosition end = document.position_of(offset + length);
  return Json{{"start", {{"line", start.line}, {"character", start.character}}},
              {"end", {{"line", end.line}, {"character", end.character}}}};
}

namespace {

// The range of a compiler's place (1-based line, byte column, bytes) in the
// protocol's units; a place past the end of the document stands at its end.
Json span_range(const TextDocument& document, const Span& span) {
  const std::size_t line = span.start.line == 0 ? 0 : span.start.line - 1;
  if (line >= document.line_count()) return range_json(document, document.text().size(), 0);
  const std::string_view text = document.line(line);
  const std::size_t begin = std::min<std::size_t>(span.start.column == 0 ? 0 : span.start.column - 1, text.size());
  // Both ends are held to this line: a span longer than the rest of the line stops at its end.
  const std::size_t end = std::min<std::size_t>(begin + span.length, text.size());
  // The compiler counts bytes and the editor UTF-16 units. After a two-byte letter at the start of
  // a line, column 3 is byte 2 and character 1.
  const auto first = utf16_length(text.substr(0, begin));
  const auto last = utf16_length(text.substr(0, end));
  return Json{{"start", {{"line", line}, {"character", first}}}, {"end", {{"line", line}, {"character", last}}}};
}

// A stream that takes every byte and keeps none.
class NullBuffer : public std::streambuf {
 protected:
  // Must return something other than end of file, even when c is that value, or the stream would
  // take the write as failed.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  // Claims the whole block as written, so the stream stays good.
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

Json diagnostics(const TextDocument& document, const std::string& name, const std::string& uri) {
  NullBuffer discard;
  std::ostream out(&discard);
  Json list = Json::array();
  RunOptions options;
  options.err = &out;
  // The compiler reads the editor's text, with its unsaved changes; `name` only goes along as the
  // source parameter.
  options.source_text = document.text();
  options.on_record = [](std::span<const std::uint8_t>) {};
  // Runs during run_compiler. It holds references to the list and to this function's parameters,
  // so it must not be called after the function has returned.
  options.on_diagnostics = [&](const Diagnostics& diag) {
    std::vector<const StreamEntry*> shown;
    for (const StreamEntry& entry : diag.entries) shown.push_back(&entry);
    // Errors move to the front before the list is cut, so that warnings are dropped first; within
    // each group the order stays. With a limit of 2, a warning, two errors and a warning leave the
    // two errors. Pointers are sorted because the entries themselves are const.
    std::stable_partition(shown.begin(), shown.end(), [](const StreamEntry* entry) { return entry->severity == Severity::error; });
    shown.resize(std::min(shown.size(), kDiagnosticsMax));
    for (const StreamEntry* shown_entry : shown) {
      const StreamEntry& entry = *shown_entry;
      // An entry without a place is shown as an empty range at the start of the document.
      Json item{{"range", entry.located ? span_range(document, entry.where) : range_json(document, 0, 0)},
                {"severity", entry.severity == Severity::error ? kSeverityError : kSeverityWarning},
                {"source", "quorc"},
                {"message", entry.message}};
      // A warning is named by the option that controls it, such as "-W" and its name; errors, and
      // the one warning excepted here, carry their number.
      if (entry.warning && entry.number != Error::macro_file_defined) {
        item["code"] = "-W" + std::string(warning_row(*entry.warning).name);
      } else {
        item["code"] = static_cast<int>(entry.number);
      }
      if (!entry.notes.empty()) {
        Json related = Json::array();
        for (const Note& note : entry.notes) {
          // Notes are placed in the same document, so they share its uri.
          related.push_back({{"location", {{"uri", uri}, {"range", span_range(document, note.where)}}}, {"message", note.message}});
        }
        item["relatedInformation"] = std::move(related);
      }
      list.push_back(std::move(item));
    }
  };
  const std::vector<std::string> params = {name, "--diagnostics=gnu", "-Wall"};
  // The options go last, once the callbacks are set, as they are moved into the call. What the
  // compiler prints goes to the discarding stream; the list has been filled by the callback when
  // the call returns.
  run_compiler(params, out, std::move(options));
  return list;
}

Json hover(const OpenDocument& document, TextPosition position) {
  const auto index = token_at_position(document, position);
  if (!index) return nullptr;
  const Token& token = document.analysis.tokens[*index];
  std::string text;
  // Strings, comments and punctuation leave the text empty, and so do unknown names. The answer is
  // then null, so that the editor shows no empty box.
  if (token.kind == TokenKind::word || token.kind == TokenKind::label) text = word_text(document, *index);
  if (token.kind == TokenKind::key) text = key_text(token.name);
  if (text.empty()) return nullptr;
  return Json{{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", range_json(document.text, token.offset, token.length)}};
}

Json completion(const OpenDocument& document, TextPosition position) {
  Json items = Json::array();
  const std::size_t offset = document.text.offset_of(position);
  const std::string_view before = std::string_view(document.text.text()).substr(0, offset);
  // Goes back over the name being typed, so that the characters before it decide what is offered.
  // With the cursor after "<AL", the word starts at the A and the '<' asks for key names.
  std::size_t word_start = before.size();
  while (word_start > 0 && is_key_char(before[word_start - 1])) --word_start;
  if (word_start > 0 && before[word_start - 1] == '<') {
    add_key_items(items, upcased(before.substr(word_start)));
    return Json{{"isIncomplete", false}, {"items", items}};
  }
  // On a macro's header after its name: the header options.
  const auto& tokens = document.analysis.tokens;
  const auto previous = std::lower_bound(tokens.begin(), tokens.end(), word_start,
                                         [](const Token& token, std::size_t at) { return token.offset < at; });
  // The token before the word being typed, not that word itself: after "FROM ED" this is FROM, so
  // the modes are still offered while one is half typed. Null when nothing comes before.
  const Token* last_word = previous == tokens.begin() ? nullptr : &*std::prev(previous);
  for (const Macro& macro : document.analysis.macros) {
    // Normally the name after $MACRO; held to the last token when $MACRO is the last one.
    const Token& name = tokens[std::min(macro.header + 1, tokens.size() - 1)];
    const Token& head_end = tokens[macro.header_end];
    const bool closed = head_end.kind == TokenKind::punct && head_end.name == ";";
    // The cursor must be past the name and, when the header has its ';', not beyond it. The test
    // for the same line matters most while the ';' is missing: the header then takes in the tokens
    // that follow, and header words would be offered all through the body.
    const bool in_header = offset > name.offset + name.length && (!closed || offset <= head_end.offset) &&
                           document.text.position_of(offset).line == document.text.position_of(name.offset).line;
    if (in_header) {
      add_header_items(items, last_word != nullptr && last_word->name == keyword::from);
      return Json{{"isIncomplete", false}, {"items", items}};
    }
  }
  add_language_items(items);
  // The names of the macro round the cursor come after the language's own. Those of other macros
  // are left out, since a declaration counts only in its macro.
  if (const Macro* macro = macro_at(document.analysis, offset)) {
    for (const Symbol& symbol : macro->variables) items.push_back(item(symbol.name, kKindVariable, std::string(type_name(*symbol.type)) + " variable"));
    for (const Symbol& symbol : macro->labels) items.push_back(item(symbol.name, kKindReference, "label"));
  }
  return Json{{"isIncomplete", false}, {"items", items}};
}

Json signature_help(const OpenDocument& document, TextPosition position) {
  const auto call = open_call(document, document.text.offset_of(position));
  if (!call) return nullptr;
  Json parameters = Json::array();
  for (std::uint8_t i = 0; i < call->args->count; ++i) parameters.push_back({{"label", arg_name(call->args->types[i])}});
  // Surplus commas keep the last argument marked: with two arguments and three commas the index is
  // 1. Zero arguments are handled first, as count - 1 would wrap to a huge index.
  const std::size_t active = call->args->count == 0 ? 0 : std::min<std::size_t>(call->active, call->args->count - 1u);
  return Json{{"signatures", {{{"label", call->label}, {"parameters", parameters}, {"activeParameter", active}}}},
              {"activeSignature", 0},
              {"activeParameter", active}};
}

Json definition(const OpenDocument& document, TextPosition position) {
  const NamedSymbol named = symbol_at(document, position);
  // Null for names from the tables too: they have no declaration in the source to go to.
  if (named.symbol == nullptr) return nullptr;
  return location(document, document.analysis.tokens[named.symbol->token]);
}

Json references(const OpenDocument& document, TextPosition position, bool include_declaration) {
  const NamedSymbol named = symbol_at(document, position);
  Json list = Json::array();
  if (named.symbol == nullptr) return list;
  const auto& tokens = document.analysis.tokens;
  // Compares names over the tokens of one macro, from $MACRO to its last token, so equal names in
  // other macros are not listed. A label's declaration and its uses are of different kinds, so
  // both kinds are looked at; strings, comments and keys of the same spelling are not.
  for (std::size_t at = named.macro->header; at <= named.macro->last && at < tokens.size(); ++at) {
    const Token& token = tokens[at];
    if (token.kind != TokenKind::word && token.kind != TokenKind::label) continue;
    if (token.name != named.symbol->name) continue;
    // Leaves out the one token that find_symbol gave as the declaration, when the caller asks for
    // uses only.
    if (at == named.symbol->token && !include_declaration) continue;
    list.push_back(location(document, token));
  }
  return list;
}

Json document_symbols(const OpenDocument& document) {
  Json list = Json::array();
  const auto& tokens = document.analysis.tokens;
  const auto symbol = [&](const std::string& name, int kind, const Token& first, const Token& last, const Token& named) {
    return Json{{"name", name.empty() ? std::string("(unnamed)") : name},
                {"kind", kind},
                {"range", range_json(document.text, first.offset, last.offset + last.length - first.offset)},
                {"selectionRange", range_json(document.text, named.offset, named.length)}};
  };
  for (const Macro& macro : document.analysis.macros) {
    const Token& head = tokens[macro.header];
    // When nothing follows $MACRO, the directive itself is what gets selected.
    const Token& named = macro.header + 1 < tokens.size() ? tokens[macro.header + 1] : head;
    Json entry = symbol(macro.name, kSymbolFunction, head, tokens[std::max(macro.last, macro.header)], named);
    if (!macro.key.empty()) entry["detail"] = "TO " + macro.key;
    Json children = Json::array();
    // Labels and variables are single tokens, so their whole range and the selected part are the
    // same. Labels are listed first, then variables, each in the order of the source.
    for (const Symbol& label : macro.labels) children.push_back(symbol(label.name, kSymbolKey, tokens[label.token], tokens[label.token], tokens[label.token]));
    for (const Symbol& variable : macro.variables) {
      Json child = symbol(variable.name, kSymbolVariable, tokens[variable.token], tokens[variable.token], tokens[variable.token]);
      child["detail"] = std::string(type_name(*variable.type));
      children.push_back(std::move(child));
    }
    entry["children"] = std::move(children);
    list.push_back(std::move(entry));
  }
  return list;
}

Json folding_ranges(const OpenDocument& document) {
  Json list = Json::array();
  const auto& tokens = document.analysis.tokens;
  // Takes byte offsets and adds a range only when they lie on different lines, as there is nothing
  // to fold on a single line. A null kind leaves the field out, which the protocol allows.
  const auto fold = [&](std::size_t begin, std::size_t end, const char* kind) {
    const std::uint32_t first = document.text.position_of(begin).line;
    const std::uint32_t last = document.text.position_of(end).line;
    if (last <= first) return;
    Json range{{"startLine", first}, {"endLine", last}};
    if (kind != nullptr) range["kind"] = kind;
    list.push_back(std::move(range));
  };
  for (const Macro& macro : document.analysis.macros) {
    // Folds down to the line of END_MACRO or, when that is missing, of the macro's last token. The
    // blocks inside fold on their own, without a kind.
    fold(tokens[macro.header].offset, tokens[macro.last].offset, "region");
    for (const TokenSpan& block : macro.blocks) fold(tokens[block.first].offset, tokens[block.last].offset, nullptr);
  }
  // Goes over the whole token list and not the macros, so that comments before and between macros
  // fold as well.
  for (const Token& token : tokens) {
    if (token.kind == TokenKind::comment) fold(token.offset, token.offset + token.length, "comment");
  }
  return list;
}

}  // namespace quorc::lsp
