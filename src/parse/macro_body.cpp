#include <array>
#include <string_view>

#include "codegen/emit.hpp"
#include "codegen/labels.hpp"
#include "codegen/variables.hpp"
#include "diag/errors.hpp"
#include "lang/commands.hpp"
#include "lang/sysvars.hpp"
#include "lang/table_search.hpp"
#include "lang/tokens.hpp"
#include "parse/debug_watch.hpp"
#include "parse/explain.hpp"
#include "parse/fixed_names.hpp"
#include "parse/lint.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

// end-macro = "END_MACRO" ";"
// END_MACRO ; compiles to three END_MACRO opcodes and ends the statement loop.
void compile_end_macro(Parser& p) {
  emit_op(p.code, Op::end_macro);
  expect_semicolon(p);
  emit_op(p.code, Op::end_macro);
  emit_op(p.code, Op::end_macro);
  p.macro.end_macro_seen = true;
}

void compile_def_str(Parser& p) { compile_declaration(p, TypeCode::string); }
void compile_def_int(Parser& p) { compile_declaration(p, TypeCode::integer); }
void compile_def_real(Parser& p) { compile_declaration(p, TypeCode::real); }
void compile_def_char(Parser& p) { compile_declaration(p, TypeCode::character); }
void compile_plus_plus(Parser& p) { compile_increment(p, true); }
void compile_minus_minus(Parser& p) { compile_increment(p, false); }
void compile_nothing(Parser&) {}

// The command that ends a subroutine: nothing after it runs but from a label.
constexpr std::string_view kReturnCommand = "RET";

// A statement that a keyword begins.
struct StatementKeyword {
  std::string_view name;
  void (*compile)(Parser&);
};

constexpr std::array kStatementKeywords = {
    StatementKeyword{keyword::end_macro, compile_end_macro},
    StatementKeyword{keyword::call, compile_call},
    StatementKeyword{keyword::go_to, compile_goto},
    StatementKeyword{keyword::def_str, compile_def_str},
    StatementKeyword{keyword::def_int, compile_def_int},
    StatementKeyword{keyword::def_real, compile_def_real},
    StatementKeyword{keyword::def_char, compile_def_char},
    StatementKeyword{keyword::while_loop, compile_while},
    StatementKeyword{keyword::if_block, compile_if},
    StatementKeyword{keyword::end, compile_end},
    StatementKeyword{keyword::else_branch, compile_else},
    StatementKeyword{";", compile_nothing},
    StatementKeyword{keyword::key_in, compile_key_list},
    StatementKeyword{keyword::macro_to_key, compile_macro_to_key},
    StatementKeyword{keyword::cmd_to_key, compile_cmd_to_key},
    StatementKeyword{keyword::unassign_key, compile_unassign_key},
    StatementKeyword{keyword::increment, compile_plus_plus},
    StatementKeyword{keyword::decrement, compile_minus_minus},
};

// statement = label-definition | keyword-statement | command | system-variable-assignment
//           | variable-assignment | ";" | form-feed
// keyword-statement = end-macro | label-jump | declaration | while | if | block-end | else
//                   | key-list | macro-to-key | cmd-to-key | unassign-key | increment
// Hands the statement whose first token is current to its compiler. The
// forms are tried in this order, so a keyword shadows a command of the same
// name, a command a system variable, and a system variable a declared
// variable. A label ends in a colon and no keyword does; no keyword is empty
// or begins with a form feed. The word is looked up once for every table
// and its row handed on.
void compile_statement(Parser& p) {
  const std::string_view token = p.scan.token;
  const TokenKind kind = token_kind(p.scan);
  if (kind == TokenKind::label) return compile_label_definition(p);
  const NameKey key = name_key(token);
  const FixedName& name = find_fixed_name(key);
  if (const StatementKeyword* keyword = row_or_none(kStatementKeywords, name.rows[fixed_names::keyword])) {
    return keyword->compile(p);
  }
  if (kind == TokenKind::end || token.front() == kFormFeed) return;
  if (const CommandRow* command = command_of(name)) {
    const Span place = token_span(p.diag);
    compile_command(p, *command);
    if (command->name == kReturnCommand) note_jump(p, place);
    return;
  }
  if (const SysVarRow* sysvar = sysvar_of(name)) return compile_sysvar_assignment(p, *sysvar);
  // Anything else that is not a declared variable is a syntax error there.
  compile_variable_assignment(p, key);
}

// statements = { statement } end-macro
// A statement in the open block makes it not empty; its own END and ELSE do not.
void mark_block_used(Parser& p) {
  // The warning first: it is the same for the whole run, the depth is not.
  if (!warning_on(p.diag, Warning::empty_block) || p.macro.nest_depth == 0) return;
  if (token_is(p.scan, keyword::end) || token_is(p.scan, keyword::else_branch)) return;
  if (token_is(p.scan, ";")) return;
  p.macro.nest_stack[p.macro.nest_depth].has_statement = true;
}

// Compiles statements until END_MACRO or the end of the file.
void run_statement_loop(Parser& p) {
  while (!p.macro.end_macro_seen && !p.scan.ways.stopped) {
    next_token(p.scan);
    check_debug_pc(p);
    // A word that the end of the file ended is still compiled, so that its
    // parser reports what is missing after it.
    if (p.scan.ways.stopped && p.scan.token.empty()) return;
    p.macro.statement_start = p.diag.position;
    check_reachable(p);
    mark_block_used(p);
    if (p.on_statement) p.on_statement({code_position(p.code), p.diag.position});
    compile_statement(p);
  }
}

// Where everything of a macro ends: the terminator byte, label addresses
// and code prefix; then the checks that only the end of the macro can make.
void close_macro(Parser& p) {
  // The file ended inside a key read character by character, where no
  // token was asked for and so nothing reported it yet.
  if (!p.macro.end_macro_seen) fail(p.diag, Error::premature_end);
  emit_op(p.code, Op::end_of_code);
  resolve_labels(p.code);
  write_code_prefix(p.code);
  if (p.macro.nest_depth != 0) fail(p.diag, Error::end_not_found, {}, explain_open_blocks(p));
  check_macro_end(p);
}

// Where everything of a macro begins: its code and tables, the parsing
// state and the watch. A name that the end of the source ended lets the
// header meet that end again.
void begin_macro(Parser& p, std::string_view name, Span start) {
  resume(p.scan);
  begin_macro_code(p.code, name);
  start_macro_parse(p.macro, start);
  p.macro.watched = watches(p.watch, p.code.header.name);
}

}  // namespace

// The index of every fixed name, in the order of fixed_names. A keyword is
// looked up whatever its length, as ";" is one; the other tables are never
// asked for a name shorter than theirs.
constexpr FixedNameIndex kFixedNames = build_word_index_within<FixedNameIndex::kCapacity>(
    word_table(kStatementKeywords, 0), word_table(kCommandTable, kShortestRowName),
    word_table(kSysVarTable, kShortestRowName), word_table(kFunctionTable, kShortestRowName));

// macro-body = { header-option } ";" statements
void compile_macro(Parser& p, std::string_view name, Span start) {
  begin_macro(p, name, start);
  compile_header_options(p);
  run_statement_loop(p);
  close_macro(p);
}

}  // namespace quorc
