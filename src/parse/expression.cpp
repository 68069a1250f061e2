#include "parse/expression.hpp"

#include <string>

#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "parse/debug_watch.hpp"
#include "parse/parser.hpp"
#include "lang/operators.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// The operator after a value: its right operand, a type check, the opcode.
// Answers the type of the value the operator leaves.
TypeCode compile_operator(Run& run, const OperatorRow& op, TypeCode left) {
  next_token(run.scan);
  const TypeCode right = compile_operand(run);
  if (right != left) report_error(run, Error::type_mismatch);
  emit_byte(run.code, op.opcode);
  return op.result;
}

}  // namespace

bool open_nesting_level(Run& run) {
  if (run.diag.error_flag) return false;
  ExpressionState& state = run.expressions;
  if (state.nesting >= kMaxExpressionNesting) {
    report_error(run, Error::expression_too_deep);
    return false;
  }
  ++state.nesting;
  return true;
}

void close_nesting_level(Run& run) { --run.expressions.nesting; }

TypeCode compile_expression(Run& run, std::string_view terminator) {
  // After an error the scanner no longer moves: the current token would be
  // compiled again and again, "(" deeper each time.
  if (run.diag.error_flag) return TypeCode::integer;
  // Kept as a copy: nested expressions read further tokens.
  const std::string end = cut(terminator, kTerminatorMax);
  TypeCode left = compile_operand(run);
  TypeCode result = left;
  while (!run.diag.error_flag) {
    check_debug_pc(run);
    next_token(run.scan);
    result = left;
    if (token_is(run.scan, end)) break;
    const OperatorRow* op = find_operator(run.scan.token, left);
    if (op == nullptr) {
      report_error(run, Error::operator_expected);
      break;
    }
    left = compile_operator(run, *op, left);
  }
  return result;
}

}  // namespace quorc
