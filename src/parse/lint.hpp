// The warnings that the parser can tell: each looks only when its warning
// is on, so that a compile without -W does none of this work.
#pragma once
#include <optional>
#include <string_view>

#include "codegen/variables.hpp"
#include "diag/diagnostics.hpp"
#include "lang/keys.hpp"
#include "lang/operators.hpp"
#include "parse/parser.hpp"

namespace quorc {

// A variable read, assigned or both.
void note_variable_use_checked(Parser& p, VariableRef var, bool read, bool set);
inline void note_variable_use(Parser& p, VariableRef var, bool read, bool set) {
  if (p.diag.warnings.any_option && var.number != 0) note_variable_use_checked(p, var, read, set);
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
// An operator after another: a comparison's result used without parentheses.
void check_precedence_checked(Parser& p, const OperatorRow* previous, Span previous_place, const OperatorRow& op);
inline void check_precedence(Parser& p, const OperatorRow* previous, Span previous_place, const OperatorRow& op) {
  if (p.diag.warnings.any_option && previous != nullptr) check_precedence_checked(p, previous, previous_place, op);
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
void check_block_body(Parser& p, const NestEntry& entry, std::string_view what, std::optional<Span> place = {});
// The end of a macro: variables never read or never set, labels never named.
void check_macro_end_checked(Parser& p);
inline void check_macro_end(Parser& p) {
  if (p.diag.warnings.any_option) check_macro_end_checked(p);
}

}  // namespace quorc
