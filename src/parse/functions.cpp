// Function calls, named constants and the typed arguments that functions,
// commands and key-binding statements share.
#include <span>
#include <string>

#include "codegen/emit.hpp"
#include "codegen/variables.hpp"
#include "diag/errors.hpp"
#include "lang/functions.hpp"
#include "parse/explain.hpp"
#include "parse/lint.hpp"
#include "parse/expression.hpp"
#include "parse/parser.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// reference-argument = variable terminator
// A variable passed by reference: its slot as an integer constant.
void compile_reference_argument(Parser& p, TypeCode wanted, std::string_view terminator) {
  const VariableRef var = find_variable(p.code, p.scan.token);
  if (var.slot == 0) fail(p.diag, Error::variable_expected);
  if (var.type != wanted) fail(p.diag, Error::type_mismatch);
  // Passed by reference: the call may read it and may set it.
  note_variable_use(p, var, true, true);
  emit_int_const(p.code, var.slot);
  next_token(p.scan);
  if (!token_is(p.scan, terminator)) fail(p.diag, Error::expected, terminator);
}

// arguments = argument { "," argument } ")"
// The call's arguments in order, each ended by "," and the last by ")".
void compile_arguments(Parser& p, std::string_view name, const ArgList& args) {
  const bool kept = explaining(p.diag);
  if (kept) p.macro.calls.push_back({name, &args, 0, p.macro.expression_nesting});
  for (std::uint8_t i = 0; i < args.count; ++i) {
    if (kept) p.macro.calls.back().index = i;
    compile_typed_argument(p, args.types[i], i + 1 == args.count ? ")" : ",");
  }
  if (kept) p.macro.calls.pop_back();
}

// function-arguments = [ "(" arguments ]
// A function's "(" and arguments, one level deeper; a function without
// arguments takes no parentheses.
void compile_function_arguments(Parser& p, std::string_view name, const ArgList& args) {
  if (args.count == 0) return;
  expect_lparen(p);
  open_nesting_level(p);
  compile_arguments(p, name, args);
  close_nesting_level(p);
}

}  // namespace

// argument = expression | reference-argument
void compile_typed_argument(Parser& p, ArgType arg, std::string_view terminator) {
  next_token(p.scan);
  if (const std::optional<TypeCode> wanted = referenced_type(arg)) {
    compile_reference_argument(p, *wanted, terminator);
  } else if (const TypeCode found = compile_expression(p, terminator); found != value_type(arg)) {
    fail(p.diag, Error::type_mismatch, {}, explain_argument_type(p, value_type(arg), found));
  }
}

// command-arguments = [ "(" arguments ]
void compile_call_arguments(Parser& p, std::string_view name, const ArgList& args) {
  if (args.count == 0) return;
  next_token(p.scan);
  if (!token_is(p.scan, "(")) fail(p.diag, Error::left_paren, {}, explain_command_not_called(p, name));
  compile_arguments(p, name, args);
}

// function-call = function-name function-arguments | constant-name
TypeCode compile_function_or_constant(Parser& p, const FunctionRow& row) {
  if (row.kind == FunctionKind::constant) return push_integer_operand(p, row.prefix * 256 + row.code);
  compile_function_arguments(p, row.name, row.args);
  emit_paged(p.code, row.prefix, row.code);
  return row.result;
}

}  // namespace quorc
