#include "parse/expression.hpp"

#include <string>

#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "lang/operators.hpp"
#include "parse/debug_watch.hpp"
#include "parse/explain.hpp"
#include "parse/lint.hpp"
#include "parse/parser.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// operation = operator operand
// The operator after a value: its right operand, a type check, the opcode.
// Answers the type of the value the operator leaves.
TypeCode compile_operator(Parser& p, const OperatorRow& op, TypeCode left) {
  next_token(p.scan);
  const TypeCode right = compile_operand(p);
  if (right != left) fail(p.diag, Error::type_mismatch, {}, explain_operand_types(p, op, left, right));
  emit_byte(p.code, op.opcode);
  return op.result;
}

}  // namespace

void open_nesting_level(Parser& p) {
  MacroParse& state = p.macro;
  if (state.expression_nesting >= kMaxExpressionNesting) fail(p.diag, Error::expression_too_deep);
  ++state.expression_nesting;
}

void close_nesting_level(Parser& p) { --p.macro.expression_nesting; }

// expression = operand { operation } terminator
TypeCode compile_expression(Parser& p, std::string_view terminator) {
  TypeCode left = compile_operand(p);
  const OperatorRow* previous = nullptr;  // for the warning of a comparison used unparenthesised
  Span previous_place{};
  // Where the operand ends, for the cause of an operator not found: only
  // the stream tells causes.
  const bool explained = explaining(p.diag);
  Position operand_end{};
  for (;;) {
    check_debug_pc(p);
    if (explained) operand_end = Position{p.diag.position.line, p.diag.position.column + p.diag.token_length};
    next_token(p.scan);
    if (token_is(p.scan, terminator)) return left;
    const OperatorRow* op = find_operator(p.scan.token, left);
    if (op == nullptr) fail(p.diag, Error::operator_expected, {}, explain_operator_expected(p, terminator, operand_end));
    check_precedence(p, previous, previous_place, *op);
    previous = op;
    previous_place = token_span(p.diag);
    left = compile_operator(p, *op, left);
  }
}

}  // namespace quorc
