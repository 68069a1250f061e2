// The warnings that the parser can tell: each looks only when its warning
// is on, so that a compile without -W does none of this work.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "codegen/variables.hpp"
#include "diag/diagnostics.hpp"
#include "lang/keys.hpp"
#include "lang/operators.hpp"
#include "parse/parser.hpp"

namespace quorc {

// How a variable was used, by bits: read, assigned.
inline constexpr std::uint8_t kVariableRead = 1;
inline constexpr std::uint8_t kVariableSet = 2;

// A variable read, assigned or both. Inline: nearly every operand is one.
inline void note_variable_use(Parser& p, VariableRef var, bool read, bool set) {
  if (!p.diag.warnings.any_option || var.number == 0) return;
  if (!warning_on(p.diag, Warning::unused_variable) && !warning_on(p.diag, Warning::unset_variable)) return;
  std::vector<std::uint8_t>& uses = p.macro.variable_uses;
  if (uses.size() < var.number) uses.resize(var.number, 0);
  uses[var.number - 1u] = static_cast<std::uint8_t>(uses[var.number - 1u] | (read ? kVariableRead : 0) | (set ? kVariableSet : 0));
}
// A declared name: shadow and name-cut, and where it stands.
void note_declaration(Parser& p, std::string_view name, Span where);
// A label defined at `where`.
void note_label_definition(Parser& p, std::uint16_t number, Span where);
// At the start of each statement: one right after a GOTO or RET that no
// label makes reachable.
void check_reachable_checked(Parser& p);
inline void check_reachable(Parser& p) {
  if (p.diag.warnings.any_option && p.macro.after_jump) check_reachable_checked(p);
}
// An unconditional jump (GOTO, RET) just compiled.
void note_jump_checked(Parser& p, Span where);
inline void note_jump(Parser& p, Span where) {
  if (p.diag.warnings.any_option) note_jump_checked(p, where);
}
// The comparisons, whose result (0 or 1) a following operator takes.
inline constexpr std::array kComparisons = {std::string_view("="), std::string_view("<>"), std::string_view("<"),
                                            std::string_view(">"), std::string_view("<="), std::string_view(">=")};
// The first characters of the comparisons: an operator that begins with no
// other can be none.
inline constexpr std::array<bool, 256> kComparisonFirst = [] {
  std::array<bool, 256> first{};
  for (const std::string_view name : kComparisons) first[static_cast<unsigned char>(name.front())] = true;
  return first;
}();

// An operator after another: a comparison's result used without parentheses.
void check_precedence_checked(Parser& p, const OperatorRow& previous, Span previous_place, const OperatorRow& op);
inline void check_precedence(Parser& p, const OperatorRow* previous, Span previous_place, const OperatorRow& op) {
  // The option first, on its own: it is the same for the whole run, whether
  // an operator came before is not.
  if (!p.diag.warnings.any_option) [[likely]] return;
  if (previous != nullptr && !previous->name.empty() && kComparisonFirst[static_cast<unsigned char>(previous->name.front())]) {
    check_precedence_checked(p, *previous, previous_place, op);
  }
}
// A key of a KEY_IN list: a comma or blank between bracketed keys.
void check_key_list_item_checked(Parser& p, std::string_view name, bool after_bracketed);
inline void check_key_list_item(Parser& p, std::string_view name, bool after_bracketed) {
  if (p.diag.warnings.any_option) check_key_list_item_checked(p, name, after_bracketed);
}
// A key bound by MACRO_TO_KEY, CMD_TO_KEY or UNASSIGN_KEY: twice in a macro.
void note_bound_key_checked(Parser& p, KeyCode key, Span where);
inline void note_bound_key(Parser& p, KeyCode key, Span where) {
  if (p.diag.warnings.any_option) note_bound_key_checked(p, key, where);
}
// A block or branch that ends at `place` (the current token when none): empty.
void check_block_body_checked(Parser& p, const NestEntry& entry, std::string_view what, std::optional<Span> place);
inline void check_block_body(Parser& p, const NestEntry& entry, std::string_view what, std::optional<Span> place = {}) {
  if (!entry.has_statement && warning_on(p.diag, Warning::empty_block)) check_block_body_checked(p, entry, what, place);
}
// The end of a macro: variables never read or never set, labels never named.
void check_macro_end_checked(Parser& p);
inline void check_macro_end(Parser& p) {
  if (p.diag.warnings.any_option) check_macro_end_checked(p);
}

}  // namespace quorc
