// Variable declarations, assignment and the integer increment and decrement.
#include <array>

#include "codegen/emit.hpp"
#include "codegen/macro_tables.hpp"
#include "codegen/variables.hpp"
#include "diag/errors.hpp"
#include "lang/tokens.hpp"
#include "parse/explain.hpp"
#include "parse/lint.hpp"
#include "parse/expression.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"
#include "text/text.hpp"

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

// The rules by the variable's type code, so that a rule is found by one
// load: a search would branch on the type, which a macro that assigns its
// variables of several types in turn mispredicts. A type without a rule of
// its own takes the integer's.
constexpr auto kStoreRulesByType = [] {
  std::array<StoreRule, kTypeCodeSpace> rules{};
  rules.fill(kStoreRules[1]);
  for (const StoreRule& rule : kStoreRules) rules[static_cast<std::size_t>(rule.variable)] = rule;
  return rules;
}();

const StoreRule& store_rule(TypeCode variable) { return kStoreRulesByType[static_cast<std::size_t>(variable) % kTypeCodeSpace]; }

// Variable names count to their first 20 characters.
VariableRef find_named_variable(const Parser& p) { return find_variable(p.code, first_chars(p.scan.token, kIdentifierMax)); }

}  // namespace

// declaration = ( "DEF_STR" | "DEF_INT" | "DEF_REAL" | "DEF_CHAR" ) "(" name { "," name } ")" ";"
void compile_declaration(Parser& p, TypeCode type) {
  expect_lparen(p);
  do {
    next_token(p.scan);
    declare_variable(p.code, p.scan.token, type);
    note_declaration(p, p.scan.token, token_span(p.diag));
    next_token(p.scan);
    if (!token_is(p.scan, ")") && !token_is(p.scan, ",")) fail_syntax_error(p);
  } while (!token_is(p.scan, ")") && !p.scan.ways.stopped);
  expect_semicolon(p);
}

// increment = ( "++" | "--" ) integer-variable
void compile_increment(Parser& p, bool up) {
  emit_op(p.code, up ? Op::increment : Op::decrement);
  next_token(p.scan);
  const VariableRef var = find_named_variable(p);
  if (var.slot == 0) fail_syntax_error(p);
  if (var.type != TypeCode::integer) fail(p.diag, Error::type_mismatch);
  note_variable_use(p, var, true, true);
  emit_byte(p.code, var.slot);
}

// variable-assignment = variable ":=" expression ";"
void compile_variable_assignment(Parser& p, const NameKey& key) {
  const VariableRef var = find_word_variable(p.code, key);
  if (var.slot == 0) {
    const std::string token(p.scan.token);
    fail(p.diag, Error::syntax, token, explain_unknown_statement(p, token));
  }
  note_variable_use(p, var, false, true);
  const StoreRule& rule = store_rule(var.type);
  const OpcodeRow& store = opcode_row(rule.store);
  compile_assignment_tail(p, rule.value);
  emit_paged_with(p.code, store.page, store.code, std::array{var.slot});
}

// assignment-tail = ":=" expression ";"
void compile_assignment_tail(Parser& p, TypeCode type) {
  const std::string target = explaining(p.diag) ? std::string(p.scan.token) : std::string();
  next_token(p.scan);
  if (!token_is(p.scan, keyword::assign)) fail_syntax_error(p);
  next_token(p.scan);
  if (const TypeCode found = compile_expression(p, ";"); found != type) {
    fail(p.diag, Error::type_mismatch, {}, explain_assigned_type(p, target, type, found));
  }
}

}  // namespace quorc
