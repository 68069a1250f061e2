// Function calls, named constants and the typed arguments that functions,
// commands and key-binding statements share.
#include <span>
#include <string>

#include "codegen/emit.hpp"
#include "codegen/variables.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "parse/parser.hpp"
#include "parse/expression.hpp"
#include "text/text.hpp"
#include "lang/functions.hpp"

namespace quorc {

namespace {

// A variable passed by reference: its slot as an integer constant.
void compile_reference_argument(Run& run, TypeCode wanted, const std::string& terminator) {
  const VariableRef var = find_variable(run.code, run.scan.token);
  if (var.slot == 0) {
    report_error(run, Error::variable_expected);
    return;
  }
  if (var.type != wanted) {
    report_error(run, Error::type_mismatch);
    return;
  }
  emit_int_const(run.code, var.slot);
  next_token(run.scan);
  if (!token_is(run.scan, terminator)) report_error(run, Error::expected, terminator);
}

// The call's arguments in order, each ended by "," and the last by ")".
void compile_arguments(Run& run, const ArgList& args) {
  for (std::uint8_t i = 0; i < args.count && !run.diag.error_flag; ++i) {
    compile_typed_argument(run, args.types[i], i + 1 == args.count ? ")" : ",");
  }
}

// A function's "(" and arguments, one level deeper; a function without
// arguments takes no parentheses.
void compile_function_arguments(Run& run, const ArgList& args) {
  if (args.count == 0) return;
  if (!expect_lparen(run) || !open_nesting_level(run)) return;
  compile_arguments(run, args);
  close_nesting_level(run);
}

}  // namespace

void compile_typed_argument(Run& run, ArgType arg, std::string_view terminator) {
  // A copy: the argument's own expression may hold calls with terminators.
  const std::string end = cut(terminator, kTerminatorMax);
  next_token(run.scan);
  if (const std::optional<TypeCode> wanted = referenced_type(arg)) {
    compile_reference_argument(run, *wanted, end);
  } else if (compile_expression(run, end) != value_type(arg)) {
    report_error(run, Error::type_mismatch);
  }
}

void compile_call_arguments(Run& run, const ArgList& args) {
  if (args.count == 0) return;
  if (!expect_lparen(run)) return;
  compile_arguments(run, args);
}

bool compile_function_or_constant(Run& run, TypeCode& type) {
  const FunctionRow* row = find_function(run.scan.token);
  if (row == nullptr) return false;
  type = row->result;
  if (row->kind == FunctionKind::constant) {
    type = push_integer_operand(run, row->prefix * 256 + row->code);
    return true;
  }
  compile_function_arguments(run, row->args);
  if (!run.diag.error_flag) emit_paged(run.code, row->prefix, row->code);
  return true;
}

}  // namespace quorc
