// Variable declarations, assignment and the integer increment and decrement.
#include <array>

#include "codegen/emit.hpp"
#include "codegen/macro_tables.hpp"
#include "codegen/variables.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "parse/parser.hpp"
#include "parse/expression.hpp"
#include "text/text.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

struct StoreRule {
  TypeCode variable;
  TypeCode value;  // the type the right-hand side must have
  Op store;
};

// A character variable is assigned from a string expression.
constexpr std::array kStoreRules = {
    StoreRule{TypeCode::string, TypeCode::string, Op::store_string},
    StoreRule{TypeCode::integer, TypeCode::integer, Op::store_integer},
    StoreRule{TypeCode::real, TypeCode::real, Op::store_real},
    StoreRule{TypeCode::character, TypeCode::string, Op::store_character},
};

const StoreRule& store_rule(TypeCode variable) {
  for (const StoreRule& rule : kStoreRules) {
    if (rule.variable == variable) return rule;
  }
  return kStoreRules[1];
}

// Variable names count to their first 20 characters.
VariableRef find_named_variable(const Run& run) { return find_variable(run.code, cut(run.scan.token, kNameMax)); }

}  // namespace

void compile_declaration(Run& run, TypeCode type) {
  if (expect_lparen(run)) {
    do {
      next_token(run.scan);
      declare_variable(run.code, run.scan.token, type);
      next_token(run.scan);
      if (!token_is(run.scan, ")") && !token_is(run.scan, ",")) report_error(run, Error::syntax, run.scan.token);
    } while (!token_is(run.scan, ")") && !run.diag.abort_flag);
  }
  expect_semicolon(run);
}

void compile_increment(Run& run, bool up) {
  emit_op(run.code, up ? Op::increment : Op::decrement);
  next_token(run.scan);
  const VariableRef var = find_named_variable(run);
  if (var.slot == 0) {
    report_error(run, Error::syntax, run.scan.token);
  } else if (var.type != TypeCode::integer) {
    report_error(run, Error::type_mismatch);
  }
  emit_byte(run.code, var.slot);
}

bool is_variable_name(const Run& run) { return find_named_variable(run).slot != 0; }

void compile_variable_assignment(Run& run) {
  const VariableRef var = find_named_variable(run);
  if (var.slot == 0) {
    report_error(run, Error::syntax, run.scan.token);
    return;
  }
  const StoreRule& rule = store_rule(var.type);
  const OpcodeRow& store = opcode_row(rule.store);
  compile_assignment_tail(run, rule.value, store.page, store.code);
  emit_byte(run.code, var.slot);
}

void compile_assignment_tail(Run& run, TypeCode type, std::uint8_t prefix, std::uint8_t code) {
  next_token(run.scan);
  if (!token_is(run.scan, ":=")) {
    report_error(run, Error::syntax, run.scan.token);
    return;
  }
  next_token(run.scan);
  if (compile_expression(run, ";") != type) report_error(run, Error::type_mismatch);
  emit_paged(run.code, prefix, code);
}

}  // namespace quorc
