// quorc-gen-reference: writes the reference sections of docs/language.md from
// the compiler's own tables, so that the documentation cannot drift from
// what the compiler accepts.
//
//   quorc-gen-reference FILE          rewrites FILE's generated sections
//   quorc-gen-reference --check FILE  exit status 1 when FILE is not current
//
// The generated text stands between the two marker lines below; everything
// else in the file is left as it is.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/macro_tables.hpp"
#include "diag/errors.hpp"
#include "driver/memory_budget.hpp"
#include "diag/warnings.hpp"
#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/header_options.hpp"
#include "lang/keys.hpp"
#include "lang/limits.hpp"
#include "lang/operators.hpp"
#include "lang/sysvars.hpp"
#include "mac/record.hpp"
#include "parse/parser.hpp"
#include "scan/scanner.hpp"

#include "read_whole.hpp"

namespace {

using namespace quorc;
using quorc::tools::read_whole;

constexpr std::string_view kBegin = "<!-- BEGIN GENERATED REFERENCE: quorc-gen-reference writes this part -->";
constexpr std::string_view kEnd = "<!-- END GENERATED REFERENCE -->";

struct ErrorCause {
  Error number;
  std::string_view cause;
};

// A typical cause of each error, for the reader of the reference. A name in
// braces stands for a figure of the compiler's, so that a cause cannot quote
// another limit than the one the compiler keeps.
constexpr std::array kErrorCauses = std::to_array<ErrorCause>({
    {Error::syntax, "a token that begins no statement, such as a misspelt command or a number on its own"},
    {Error::expected, "a variable argument not followed by its `,` or `)`: `VAL(I + 1, S)` gives `\",\" Expected`"},
    {Error::semicolon, "a statement, header or `END_MACRO` without its `;`; shown at the token found in its place"},
    {Error::label_too_long, "a label name of more than {identifier} characters, in a definition or a reference"},
    {Error::too_many_labels, "more than {labels} labels in one macro"},
    {Error::left_paren, "a function or command that takes arguments written without `(`: `STR I`"},
    {Error::comma, "a missing `,` between the arguments of a key-binding statement"},
    {Error::right_paren, "a missing `)` after `SEG(variable` or `OFS(variable`; a missing `)` of a parenthesised expression is error 33"},
    {Error::duplicate_label, "the same label defined twice in one macro"},
    {Error::variable_expected, "a by-reference argument or `SEG(...)` naming no declared variable: `SEG(5)`"},
    {Error::label_not_found, "`GOTO` or `CALL` to a label the macro does not define"},
    {Error::type_mismatch, "a value of the wrong type: `I := STR(1)` with I an integer, or a real where an integer is expected"},
    {Error::macro_name_too_long, "a macro name of more than {macro name} characters after `$MACRO`"},
    {Error::out_of_variables, "more than {variables} variables in one macro, or {slots} of one type"},
    {Error::keycode_expected, "a key name that is not in the key table, or a combination the key does not have"},
    {Error::mode_expected, "a word after `FROM` that is no mode ({modes})"},
    {Error::end_not_found, "a `WHILE` or `IF` block still open at `END_MACRO`"},
    {Error::command_expected, "text outside a macro that is neither `$MACRO_FILE` nor `$MACRO` nor a comment"},
    {Error::out_of_memory, "the code of one macro reached {code} bytes: split the macro"},
    {Error::macro_file_defined, "a second `$MACRO_FILE` directive (a warning: compiling goes on)"},
    {Error::string_too_long, "a string literal of more than {literal} characters between its quotes"},
    {Error::editor_command_expected, "a name in `CMD_TO_KEY` that is no editor command"},
    {Error::operator_expected, "two operands with no operator between them (`A := 1 2;`), a missing `;` (shown at the next line's first token), a missing `)` (`N := (1 + 2;`), too few or too many arguments (`COPY('abc', 1)`), or a string whose closing quote is missing"},
    {Error::too_many_references, "more than {references} `GOTO` and `CALL` in one macro"},
    {Error::nested_too_deeply, "`WHILE` and `IF` blocks nested more than {nesting} deep"},
    {Error::expression_too_deep, "more than {expression} levels of parentheses and function calls in one expression"},
    {Error::premature_end, "the source ends inside a macro, a comment or a key name"},
    {Error::file_not_found, "the source file named on the command line does not exist"},
    {Error::output_file, "the compiled macro file cannot be written: a directory, a device, the source itself, no permission, or a library that is no compiled macro file"},
    {Error::invalid_debug_pc, "the address after `-D` is not a decimal or `$`-hexadecimal number"},
    {Error::debug_name_needed, "`-D` with an address but no macro name after it"},
    {Error::source_read_error, "the system could not read the source file"},
    {Error::runtime_error_found, "the answer of `-D`: the statement whose code reaches the address"},
});

// Every error number has its cause, in the same order.
constexpr bool causes_match_errors() {
  if (kErrorCauses.size() != kErrorTable.size()) return false;
  for (std::size_t i = 0; i < kErrorTable.size(); ++i) {
    if (kErrorCauses[i].number != kErrorTable[i].number) return false;
  }
  return true;
}
static_assert(causes_match_errors());

// A number a cause quotes, by the name it stands under in braces.
struct Figure {
  std::string_view name;
  std::size_t value;
};

constexpr std::array kFigures = std::to_array<Figure>({
    {"identifier", kIdentifierMax},
    {"labels", kMaxLabels},
    {"macro name", mac::kNameMax},
    {"variables", kMaxVariables},
    {"slots", kMaxSlot},
    // The emit limit of the largest code buffer.
    {"code", static_cast<std::size_t>(kMaxBufferSize - kCodeReserve)},
    // The longest string token less its two quotes.
    {"literal", kStringTokenMax - 2},
    {"references", kMaxFixups},
    {"nesting", kMaxNesting},
    {"expression", kMaxExpressionNesting},
});

// The modes FROM takes, as a list; the one figure that is no number.
constexpr std::string_view kModesFigure = "modes";

constexpr bool is_figure(std::string_view name) {
  return name == kModesFigure || std::ranges::any_of(kFigures, [name](const Figure& f) { return f.name == name; });
}

// Every brace of a cause opens the name of a figure and is closed.
constexpr bool causes_name_figures() {
  for (const ErrorCause& row : kErrorCauses) {
    for (std::size_t open = row.cause.find('{'); open != std::string_view::npos; open = row.cause.find('{', open + 1)) {
      const std::size_t close = row.cause.find('}', open);
      if (close == std::string_view::npos || !is_figure(row.cause.substr(open + 1, close - open - 1))) return false;
    }
  }
  return true;
}
static_assert(causes_name_figures());

// "(integer, string)", or "none" for no arguments.
std::string arg_list(const ArgList& args) {
  if (args.count == 0) return "none";
  std::string text = "(";
  for (std::uint8_t i = 0; i < args.count; ++i) {
    if (i > 0) text += ", ";
    text += arg_name(args.types[i]);
  }
  return text + ")";
}

// Text made safe for a cell of a Markdown table.
std::string cell(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// `text` as inline code in a table cell; a backtick in it needs a wider fence.
std::string code(std::string_view text) {
  if (text.find('`') != std::string_view::npos) return "`` " + cell(text) + " ``";
  return "`" + cell(text) + "`";
}

// The rows in name order, each name once: a lookup takes the first row.
template <typename Row>
std::vector<const Row*> first_rows_by_name(std::span<const Row> table) {
  std::vector<const Row*> rows;
  for (const Row& row : table) {
    const bool seen = std::ranges::any_of(rows, [&](const Row* r) { return r->name == row.name; });
    if (!seen) rows.push_back(&row);
  }
  std::ranges::sort(rows, {}, [](const Row* r) { return r->name; });
  return rows;
}

// The editor commands with their arguments.
void write_commands(std::ostream& out) {
  out << "### Editor commands\n\n"
         "A command is a statement of its own: `NAME;` or `NAME(arguments);`. "
         "`CMD_TO_KEY` binds only the simple commands, marked in the last column; "
         "bind any other through a macro with `MACRO_TO_KEY`.\n\n"
         "| command | arguments | `CMD_TO_KEY` |\n|---|---|---|\n";
  for (const CommandRow* row : first_rows_by_name(std::span<const CommandRow>(kCommandTable))) {
    out << "| " << code(row->name) << " | " << arg_list(row->args) << " | "
        << (row->kind == CommandKind::simple ? "yes" : "") << " |\n";
  }
  out << '\n';
}

// The functions with their arguments and result types.
void write_functions(std::ostream& out) {
  out << "### Functions\n\n"
         "A function is an operand of an expression: `NAME` or `NAME(arguments)`.\n\n"
         "| function | arguments | result |\n|---|---|---|\n";
  for (const FunctionRow* row : first_rows_by_name(std::span<const FunctionRow>(kFunctionTable))) {
    if (row->kind != FunctionKind::function) continue;
    out << "| " << code(row->name) << " | " << arg_list(row->args) << " | " << type_name(row->result) << " |\n";
  }
  out << '\n';
}

// The named constants with their values.
void write_constants(std::ostream& out) {
  out << "### Named constants\n\n"
         "Each is an integer operand.\n\n"
         "| constant | value | hexadecimal |\n|---|---|---|\n";
  for (const FunctionRow* row : first_rows_by_name(std::span<const FunctionRow>(kFunctionTable))) {
    if (row->kind != FunctionKind::constant) continue;
    const unsigned value = row->prefix * 256u + row->code;
    std::array<char, 8> hex{};
    std::snprintf(hex.data(), hex.size(), "$%04X", value);
    out << "| " << code(row->name) << " | " << value << " | " << hex.data() << " |\n";
  }
  out << '\n';
}

// The system variables with their types.
void write_sysvars(std::ostream& out) {
  out << "### System variables\n\n"
         "Each is read as an operand and set with `:=`.\n\n"
         "| system variable | type |\n|---|---|\n";
  for (const SysVarRow* row : first_rows_by_name(std::span<const SysVarRow>(kSysVarTable))) {
    out << "| " << code(row->name) << " | " << type_name(row->type) << " |\n";
  }
  out << '\n';
}

// The operators with the operand types each takes, in the table's order.
void write_operators(std::ostream& out) {
  out << "### Operators\n\n"
         "Both operands of an operator have the same type; the left one picks the row.\n\n"
         "| operator | operands | result |\n|---|---|---|\n";
  for (const OperatorRow& row : kOperatorTable) {
    out << "| " << code(row.name) << " | " << type_name(row.operand) << " | " << type_name(row.result) << " |\n";
  }
  out << '\n';
}

// Two hexadecimal digits after '$'.
std::string hex_byte(unsigned value) {
  std::array<char, 8> hex{};
  std::snprintf(hex.data(), hex.size(), "$%02X", value);
  return hex.data();
}

// The header options after the macro name, with what each stores in the record.
void write_header_options(std::ostream& out) {
  out << "### Header options\n\n"
         "The compiler only records them; the editor acts on them.\n\n"
         "| option | stores |\n|---|---|\n"
         "| `TO` *key* | the key's code as the macro's key |\n";
  for (const ModeOption& mode : kModeOptions) {
    out << "| `FROM " << cell(mode.name) << "` | mode byte " << hex_byte(mode.mode) << " |\n";
  }
  for (const FlagOption& flag : kFlagOptions) {
    out << "| " << code(flag.name) << " | bit " << hex_byte(flag.bit) << " of the flags byte |\n";
  }
  out << '\n';
}

// The name a source writes for one combination of a key, or a dash.
std::string key_spelling(const KeyRow& row, const KeyPrefix* prefix) {
  const Combination combination = prefix != nullptr ? prefix->combination : Combination::plain;
  if (key_code(row, combination) == KeyCode{}) return "–";
  // A '>' ends a bracketed name, so that key is written alone and plain only:
  // its other combinations are in the table, but no source can name them.
  if (row.name.find('>') != std::string_view::npos) return prefix == nullptr ? code(row.name) : "*unwritable*";
  std::string name = prefix != nullptr ? std::string(prefix->text) : std::string();
  name += row.name;
  // A lone capital letter in brackets is that letter with Shift.
  if (prefix == nullptr && row.name.size() == 1 && row.name[0] >= 'A' && row.name[0] <= 'Z') {
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
  }
  return code("<" + name + ">");
}

// Every key name with the combinations it has, in the table's order.
void write_keys(std::ostream& out) {
  out << "### Key names\n\n"
         "Each cell is what a source writes for that key and combination; a dash means the key "
         "does not have it (error 24). *unwritable* means the key has the combination, but no "
         "source can write it: a `>` ends a bracketed name, so the `>` key is written alone, "
         "plain, as `>`.\n\n"
         "| key | plain | with Shift | with Ctrl | with Alt |\n|---|---|---|---|---|\n";
  std::vector<std::string_view> seen;
  for (const KeyRow& row : kKeyTable) {
    if (std::ranges::find(seen, row.name) != seen.end()) continue;
    seen.push_back(row.name);
    // A code span of one blank would show nothing a reader can see.
    const std::string label = row.name == " " ? std::string("a blank") : code(row.name);
    out << "| " << label << " | " << key_spelling(row, nullptr);
    for (const Combination combination : {Combination::shift, Combination::ctrl, Combination::alt}) {
      const auto prefix = std::ranges::find(kKeyPrefixes, combination, &KeyPrefix::combination);
      out << " | " << key_spelling(row, &*prefix);
    }
    out << " |\n";
  }
  out << '\n';
}

// A number as the reference writes it: from five digits on, a comma before
// each three.
std::string number_text(std::size_t value) {
  std::string digits = std::to_string(value);
  if (digits.size() < 5) return digits;
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// The text a figure's name stands for.
std::string figure_text(std::string_view name) {
  if (name == kModesFigure) {
    std::string modes;
    for (const ModeOption& mode : kModeOptions) modes += (modes.empty() ? "" : ", ") + code(mode.name);
    return modes;
  }
  return number_text(std::ranges::find(kFigures, name, &Figure::name)->value);
}

// A cause with each name in braces replaced by its figure.
std::string cause_text(std::string_view cause) {
  std::string text;
  for (std::size_t open = cause.find('{'); open != std::string_view::npos; open = cause.find('{')) {
    const std::size_t close = cause.find('}', open);
    text += cause.substr(0, open);
    text += figure_text(cause.substr(open + 1, close - open - 1));
    cause.remove_prefix(close + 1);
  }
  return text += cause;
}

// Every error number with its message and a typical cause.
void write_errors(std::ostream& out) {
  out << "### Error numbers\n\n"
         "A part of a message in braces stands for the text the message quotes.\n\n"
         "| number | message | typical cause |\n|---|---|---|\n";
  for (std::size_t i = 0; i < kErrorTable.size(); ++i) {
    const ErrorRow& row = kErrorTable[i];
    out << "| " << static_cast<unsigned>(row.number) << " | " << code(row.format) << " | " << cause_text(kErrorCauses[i].cause)
        << " |\n";
  }
}

// The whole generated part, markers included.
std::string generated_part() {
  std::ostringstream out;
  out << kBegin << "\n\n";
  write_header_options(out);
  write_commands(out);
  write_functions(out);
  write_constants(out);
  write_sysvars(out);
  write_operators(out);
  write_keys(out);
  write_errors(out);
  out << '\n' << kEnd;
  return out.str();
}

// A source as the reference shows it: a code block, each line indented.
std::string source_block(std::string_view source) {
  std::string text;
  std::size_t at = 0;
  while (at < source.size()) {
    const std::size_t end = source.find('\n', at);
    text += "    " + std::string(source.substr(at, end - at)) + "\n";
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return text;
}

// One section a warning: what it catches, a source that falls into it, the
// source mended, how to turn it off.
std::string generated_warnings() {
  std::ostringstream out;
  out << kBegin << "\n\n";
  for (const WarningRow& row : kWarningTable) {
    out << "## `-W" << row.name << "`\n\n" << row.summary << "\n\nFalls into it:\n\n" << source_block(row.example)
        << "\nMended:\n\n" << source_block(row.mended) << "\nTurn it off with `-Wno-" << row.name << "`.\n\n";
  }
  out << kEnd;
  return out.str();
}

// The generated part a document has: the warnings for docs/warnings.md, the
// language's tables for the reference.
std::string generated_part_for(std::string_view path) {
  return path.ends_with("warnings.md") ? generated_warnings() : generated_part();
}

// The file with its generated part replaced; empty when a marker is missing.
std::string regenerated(const std::string& text, std::string_view path) {
  const std::size_t begin = text.find(kBegin);
  const std::size_t end = text.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) return {};
  return text.substr(0, begin) + generated_part_for(path) + text.substr(end + kEnd.size());
}

// Writes the regenerated file, or with --check compares it; the exit status.
int run(std::span<char*> args) {
  const bool check = args.size() == 2 && std::string_view(args[0]) == "--check";
  if (args.size() != 1 && !check) {
    std::cerr << "usage: quorc-gen-reference [--check] docs/language.md|docs/warnings.md\n";
    return 2;
  }
  const std::string path = args.back();
  std::string text;
  if (!read_whole(path, text)) {
    std::cerr << path << ": cannot be read\n";
    return 2;
  }
  const std::string fresh = regenerated(text, path);
  if (fresh.empty()) {
    std::cerr << path << ": the generated-reference markers are missing\n";
    return 2;
  }
  if (check) {
    if (fresh == text) return 0;
    std::cerr << path << ": the generated reference is out of date; run quorc-gen-reference " << path << "\n";
    return 1;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << fresh;
  out.close();
  return out ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) { return run(std::span<char*>(argv + 1, static_cast<std::size_t>(argc - 1))); }
