#include <array>
#include <string_view>

#include "codegen/emit.hpp"
#include "codegen/labels.hpp"
#include "codegen/variables.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "parse/debug_watch.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

// END_MACRO ; compiles to three END_MACRO opcodes and ends the statement loop.
void compile_end_macro(Run& run) {
  emit_op(run.code, Op::end_macro);
  expect_semicolon(run);
  emit_op(run.code, Op::end_macro);
  emit_op(run.code, Op::end_macro);
  run.statements.end_macro_seen = true;
  run.diag.abort_flag = true;
}

void compile_def_str(Run& run) { compile_declaration(run, TypeCode::string); }
void compile_def_int(Run& run) { compile_declaration(run, TypeCode::integer); }
void compile_def_real(Run& run) { compile_declaration(run, TypeCode::real); }
void compile_def_char(Run& run) { compile_declaration(run, TypeCode::character); }
void compile_plus_plus(Run& run) { compile_increment(run, true); }
void compile_minus_minus(Run& run) { compile_increment(run, false); }
void compile_nothing(Run&) {}
void compile_unknown(Run& run) { report_error(run, Error::syntax, run.scan.token); }

// How a statement form is recognised by its first token.
enum class Match { label, keyword, empty, form_feed, command, sysvar, variable, anything };

struct StatementForm {
  Match match;
  std::string_view keyword;  // for Match::keyword
  void (*compile)(Run&);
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
bool matches(const Run& run, const StatementForm& form) {
  const std::string& token = run.scan.token;
  switch (form.match) {
    case Match::label: return !token.empty() && token.back() == ':';
    case Match::keyword: return token_is(run.scan, form.keyword);
    case Match::empty: return token.empty();
    case Match::form_feed: return !token.empty() && token.front() == kFormFeed;
    case Match::command: return is_command_name(run);
    case Match::sysvar: return is_sysvar_name(run);
    case Match::variable: return is_variable_name(run);
    case Match::anything: return true;
  }
  return true;
}

// Hands the statement whose first token is current to its compiler.
void compile_statement(Run& run) {
  for (const StatementForm& form : kStatementForms) {
    if (matches(run, form)) {
      form.compile(run);
      return;
    }
  }
}

// Compiles statements until END_MACRO, an error, or the end of the file.
void run_statement_loop(Run& run) {
  while (!run.diag.abort_flag) {
    next_token(run.scan);
    check_debug_pc(run);
    // A word that the end of the file ended is still compiled, so that its
    // parser reports what is missing after it.
    if (run.diag.error_flag || (run.diag.abort_flag && run.scan.token.empty())) return;
    compile_statement(run);
  }
}

// The terminator byte, label addresses and code prefix; then the checks that
// only the end of the macro can make.
void close_macro(Run& run) {
  if (!run.statements.end_macro_seen && !run.diag.error_flag) {
    // The file ended inside a key read character by character, where no
    // token was asked for and so nothing reported it yet.
    report_error(run, Error::premature_end);
  }
  if (!run.diag.error_flag) {
    emit_op(run.code, Op::end_of_code);
  }
  if (!run.diag.error_flag) {
    resolve_labels(run.code);
    write_code_prefix(run.code);
  }
  release_macro_tables(run.code);
  if (run.statements.nest_depth != 0) report_error(run, Error::end_not_found);
}

}  // namespace

bool compile_macro_body(Run& run) {
  reset_macro_tables(run.code);
  run.statements = StatementState{};
  run.expressions = ExpressionState{};
  for (std::size_t i = 0; i < mac::kCodePrefixBytes; ++i) emit_byte(run.code, 0);
  run.diag.abort_flag = false;
  run.code.header.mode = 0;
  run.code.header.flags = 0;
  compile_header_options(run);
  reset_labels(run.code);
  run_statement_loop(run);
  close_macro(run);
  return !run.diag.error_flag;
}

}  // namespace quorc
