/*
 * Warns about source that compiles but may not do what its writer expects. Some checks are made on
 * the spot from the current token; others note places in p.macro while statements are compiled and
 * are settled later: a jump at the next check for reachability, a key at its next binding,
 * variables and labels at the macro's end. A note is taken only while a warning that needs it is
 * on.
 */
#include "parse/lint.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "codegen/macro_tables.hpp"
#include "lang/commands.hpp"
#include "lang/sysvars.hpp"
#include "lang/tokens.hpp"
#include "parse/fixed_names.hpp"
#include "parse/parser.hpp"
#include "scan/scanner.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

bool is_comparison(const OperatorRow& op) {
  for (const std::string_view name : kComparisons) {
    if (same_name(op.name, name)) return true;
  }
  return false;
}

// The lengths of the statement words, one bit each: most names declared are
// of no such length and need no comparison with them.
constexpr std::uint64_t kStatementWordLengths = [] {
  std::uint64_t lengths = 0;
  // A word of four letters sets bit 4, so one shift and mask tells whether some statement word has
  // a given length.
  for (const std::string_view word : keyword::statement_words) lengths |= std::uint64_t{1} << word.size();
  return lengths;
}();
// Shifting a 64-bit value by 64 or more is undefined, so every statement word has to be shorter
// than that.
static_assert([] {
  for (const std::string_view word : keyword::statement_words) {
    if (word.size() >= 64) return false;
  }
  return true;
}());

// What a statement that begins with `name` is, when it is no variable's.
std::string meaning_before_variable(std::string_view name) {
  // The name's length is bounded before the shift for the same reason; a longer name can equal no
  // statement word.
  if (name.size() < 64 && (kStatementWordLengths >> name.size() & 1u) != 0) {
    for (const std::string_view word : keyword::statement_words) {
      if (same_name(name, word)) return "the statement " + std::string(word);
    }
  }
  // The fixed names answer for the commands and the system variables at
  // once; neither has a name as short as most variables'.
  if (name.size() < kShortestRowName) return {};
  const FixedName& fixed = find_fixed_name(name_key(name));
  if (command_of(fixed) != nullptr) return "the editor command " + std::string(name);
  if (sysvar_of(fixed) != nullptr) return "the system variable " + std::string(name);
  return {};
}

// The parts one after another, in one string made at once.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string text(size, ' ');
  char* at = text.data();
  for (const std::string_view part : parts) at = std::copy(part.begin(), part.end(), at);
  return text;
}

std::string quoted(std::string_view text) { return joined({"'", text, "'"}); }

void warn_at(Parser& p, Warning warning, Span where, std::string message, std::vector<Note> notes = {}) {
  warn(p.diag, warning, where, std::move(message), std::move(notes));
}

}  // namespace

void note_declaration(Parser& p, std::string_view name, Span where) {
  // Either warning needs the place. The macro's end pairs places with variables by index, so
  // declarations have to be noted once each, in the order of the variable table.
  if (warning_on(p.diag, Warning::unused_variable) || warning_on(p.diag, Warning::unset_variable)) {
    p.macro.declarations.push_back(where);
  }
  if (warning_on(p.diag, Warning::shadow)) {
    if (const std::string meaning = meaning_before_variable(name); !meaning.empty()) {
      warn_at(p, Warning::shadow, where,
              "the variable " + quoted(name) + " has the name of " + meaning +
                  ", which a statement beginning with it means: the variable can never be assigned");
    }
  }
  if (warning_on(p.diag, Warning::name_cut) && name.size() > kIdentifierMax) {
    warn_at(p, Warning::name_cut, where,
            "only the first " + decimal(kIdentifierMax) + " characters of the name " + quoted(name) +
                " count: it is the variable " + quoted(name.substr(0, kIdentifierMax)));
  }
}

void note_label_definition(Parser& p, std::uint16_t number, Span where) {
  if (warning_on(p.diag, Warning::unused_label)) p.macro.label_definitions.emplace_back(number, where);
}

void check_reachable_checked(Parser& p) {
  if (!p.macro.after_jump) return;
  const bool label = token_kind(p.scan) == TokenKind::label;
  // The place is copied out before the reset. Resetting whatever the token is makes the check a
  // single one: a run of statements after one jump gives at most one warning.
  const Span jump = *p.macro.after_jump;
  p.macro.after_jump.reset();
  const Scanner& scan = p.scan;
  const bool block_word = token_is(scan, keyword::end) || token_is(scan, keyword::else_branch) ||
                          token_is(scan, keyword::end_macro) || token_is(scan, ";");
  if (label || block_word) return;
  warn_at(p, Warning::unreachable, token_span(p.diag),
          "this statement never runs: no label stands between it and the jump before it",
          {{jump, "the jump is here"}});
}

void note_jump_checked(Parser& p, Span where) {
  if (warning_on(p.diag, Warning::unreachable)) p.macro.after_jump = where;
}

// With `a < b + c` the code computes `(a < b) + c`, so the warning comes at the `+`, with a note
// at the `<`. An operator that follows anything but a comparison passes.
void check_precedence_checked(Parser& p, const OperatorRow& previous, Span previous_place, const OperatorRow& op) {
  if (!is_comparison(previous) || !warning_on(p.diag, Warning::precedence)) return;
  warn_at(p, Warning::precedence, token_span(p.diag),
          quoted(op.name) + " after the comparison " + quoted(previous.name) +
              ": operators apply from left to right, so the comparison's result (0 or 1) is its left operand; "
              "put the comparison in parentheses",
          {{previous_place, "this comparison is computed first"}});
}

void check_key_list_item_checked(Parser& p, std::string_view name, bool after_bracketed) {
  // compile_key_list sets the flag only when the item before was bracketed and this one is not. So
  // the comma in `<F1>,<F2>` is reported, while one that follows a plain character is taken as
  // meant.
  if (!after_bracketed || (name != "," && name != " ") || !warning_on(p.diag, Warning::key_list)) return;
  warn_at(p, Warning::key_list, p.scan.key_span,
          std::string(name == "," ? "a comma" : "a blank") +
              " between keys of a KEY_IN list is a key of its own, sent like the others; write the keys side by side");
}

void note_bound_key_checked(Parser& p, KeyCode key, Span where) {
  if (!warning_on(p.diag, Warning::duplicate_key)) return;
  // Only a key's first binding is kept, since a match returns before the key is added: a third
  // binding is reported too, and its note points to the first again.
  for (const auto& [bound, place] : p.macro.bound_keys) {
    if (bound == key) {
      warn_at(p, Warning::duplicate_key, where, "this key is bound a second time in the macro",
              {{place, "it is bound here first"}});
      return;
    }
  }
  p.macro.bound_keys.emplace_back(key, where);
}

// Without a place of its own the warning stands at the current token; the note leads back to where
// the block was opened.
void check_block_body_checked(Parser& p, const NestEntry& entry, std::string_view what, std::optional<Span> place) {
  warn_at(p, Warning::empty_block, place.value_or(token_span(p.diag)), "the " + std::string(what) + " has no statement",
          {{entry.opened, "it begins here"}});
}

void check_macro_end_checked(Parser& p) {
  const MacroTables& tables = p.code.tables;
  const bool unused = warning_on(p.diag, Warning::unused_variable);
  const bool unset = warning_on(p.diag, Warning::unset_variable);
  // With both warnings off the loop does not run at all. Otherwise it stops at the shorter of the
  // two lists, so that neither index can run past its end.
  for (std::size_t i = 0; (unused || unset) && i < p.macro.declarations.size() && i < tables.variables.size(); ++i) {
    // The list of uses may be shorter than the table; a variable beyond its end counts as neither
    // read nor set.
    const std::uint8_t uses = i < p.macro.variable_uses.size() ? p.macro.variable_uses[i] : 0;
    const std::string& name = tables.variables[i].name;
    // With both warnings on, a variable neither read nor set is reported once, as unused. One
    // passed by reference was noted as both read and set, so it gets neither warning.
    if (unused && (uses & kVariableRead) == 0) {
      warn_at(p, Warning::unused_variable, p.macro.declarations[i], joined({"the variable '", name, "' is never read"}));
    } else if (unset && (uses & kVariableSet) == 0) {
      warn_at(p, Warning::unset_variable, p.macro.declarations[i],
              joined({"the variable '", name, "' is read but never assigned: its value is 0 or empty"}));
    }
  }
  for (const auto& [number, where] : p.macro.label_definitions) {
    // Label numbers start at 1: label 1 is entry 0 of the table.
    const Label& label = tables.labels[number - 1u];
    if (!label.referenced) warn_at(p, Warning::unused_label, where, "no GOTO or CALL names the label " + quoted(label.name));
  }
}

}  // namespace quorc
