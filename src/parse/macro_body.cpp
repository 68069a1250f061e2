#include <array>
#include <string_view>

#include "codegen/emit.hpp"
#include "codegen/labels.hpp"
#include "codegen/variables.hpp"
#include "diag/errors.hpp"
#include "parse/debug_watch.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

// END_MACRO ; compiles to three END_MACRO opcodes and ends the statement loop.
void compile_end_macro(Parser& p) {
  emit_op(p.code, Op::end_macro);
  expect_semicolon(p);
  emit_op(p.code, Op::end_macro);
  emit_op(p.code, Op::end_macro);
  p.macro.end_macro_seen = true;
  p.diag.abort_flag = true;
}

void compile_def_str(Parser& p) { compile_declaration(p, TypeCode::string); }
void compile_def_int(Parser& p) { compile_declaration(p, TypeCode::integer); }
void compile_def_real(Parser& p) { compile_declaration(p, TypeCode::real); }
void compile_def_char(Parser& p) { compile_declaration(p, TypeCode::character); }
void compile_plus_plus(Parser& p) { compile_increment(p, true); }
void compile_minus_minus(Parser& p) { compile_increment(p, false); }
void compile_nothing(Parser&) {}
void compile_unknown(Parser& p) { report_syntax_error(p); }

// How a statement form is recognised by its first token.
enum class Match { label, keyword, empty, form_feed, command, sysvar, variable, anything };

struct StatementForm {
  Match match;
  std::string_view keyword;  // for Match::keyword
  void (*compile)(Parser&);
};

// The statement forms in the order they are tested: the first that matches
// compiles the statement, so a keyword shadows a command of the same name, a
// command a system variable, and a system variable a declared variable.
constexpr std::array kStatementForms = {
    StatementForm{Match::label, {}, compile_label_definition},
    StatementForm{Match::keyword, "END_MACRO", compile_end_macro},
    StatementForm{Match::keyword, "CALL", compile_call},
    StatementForm{Match::keyword, "GOTO", compile_goto},
    StatementForm{Match::keyword, "DEF_STR", compile_def_str},
    StatementForm{Match::keyword, "DEF_INT", compile_def_int},
    StatementForm{Match::keyword, "DEF_REAL", compile_def_real},
    StatementForm{Match::keyword, "DEF_CHAR", compile_def_char},
    StatementForm{Match::keyword, "WHILE", compile_while},
    StatementForm{Match::keyword, "IF", compile_if},
    StatementForm{Match::keyword, "END", compile_end},
    StatementForm{Match::keyword, "ELSE", compile_else},
    StatementForm{Match::keyword, ";", compile_nothing},
    StatementForm{Match::keyword, "KEY_IN", compile_key_list},
    StatementForm{Match::keyword, "MACRO_TO_KEY", compile_macro_to_key},
    StatementForm{Match::keyword, "CMD_TO_KEY", compile_cmd_to_key},
    StatementForm{Match::keyword, "UNASSIGN_KEY", compile_unassign_key},
    StatementForm{Match::empty, {}, compile_nothing},
    StatementForm{Match::form_feed, {}, compile_nothing},
    StatementForm{Match::keyword, "++", compile_plus_plus},
    StatementForm{Match::keyword, "--", compile_minus_minus},
    StatementForm{Match::command, {}, compile_command},
    StatementForm{Match::sysvar, {}, compile_sysvar_assignment},
    StatementForm{Match::variable, {}, compile_variable_assignment},
    StatementForm{Match::anything, {}, compile_unknown},
};

// Whether the current token begins a statement of this form.
bool matches(const Parser& p, const StatementForm& form) {
  const std::string& token = p.scan.token;
  switch (form.match) {
    case Match::label: return !token.empty() && token.back() == ':';
    case Match::keyword: return token_is(p.scan, form.keyword);
    case Match::empty: return token.empty();
    case Match::form_feed: return !token.empty() && token.front() == kFormFeed;
    case Match::command: return is_command_name(p);
    case Match::sysvar: return is_sysvar_name(p);
    case Match::variable: return is_variable_name(p);
    case Match::anything: return true;
  }
  return true;
}

// Hands the statement whose first token is current to its compiler.
void compile_statement(Parser& p) {
  for (const StatementForm& form : kStatementForms) {
    if (matches(p, form)) {
      form.compile(p);
      return;
    }
  }
}

// Compiles statements until END_MACRO, an error, or the end of the file.
void run_statement_loop(Parser& p) {
  while (!p.diag.abort_flag) {
    next_token(p.scan);
    check_debug_pc(p);
    // A word that the end of the file ended is still compiled, so that its
    // parser reports what is missing after it.
    if (p.diag.error_flag || (p.diag.abort_flag && p.scan.token.empty())) return;
    if (p.on_statement) p.on_statement({code_position(p.code), p.diag.position});
    compile_statement(p);
  }
}

// Where everything of a macro ends: the terminator byte, label addresses
// and code prefix, the tables released; then the checks that only the end
// of the macro can make.
void close_macro(Parser& p) {
  if (!p.macro.end_macro_seen && !p.diag.error_flag) {
    // The file ended inside a key read character by character, where no
    // token was asked for and so nothing reported it yet.
    report(p.diag, Error::premature_end);
  }
  if (!p.diag.error_flag) {
    emit_op(p.code, Op::end_of_code);
  }
  if (!p.diag.error_flag) {
    resolve_labels(p.code);
    write_code_prefix(p.code);
  }
  release_macro_tables(p.code);
  if (p.macro.nest_depth != 0) report(p.diag, Error::end_not_found);
}

// Where everything of a macro begins: its code and tables, the parsing
// state and the watch, and the abort flag left by the macro before it.
void begin_macro(Parser& p, std::string_view name) {
  p.diag.abort_flag = false;
  begin_macro_code(p.code, name);
  p.macro = MacroParse{};
  p.macro.watched = watches(p.watch, p.code.header.name);
}

}  // namespace

bool compile_macro(Parser& p, std::string_view name) {
  begin_macro(p, name);
  compile_header_options(p);
  run_statement_loop(p);
  close_macro(p);
  return !p.diag.error_flag;
}

}  // namespace quorc
