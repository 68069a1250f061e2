/*
 * Demands punctuation and reports syntax errors; fail never returns, so callers resume only on a
 * match.
 */
#include "parse/parser.hpp"

namespace quorc {

void fail_syntax_error(Parser& p) { fail(p.diag, Error::syntax, p.scan.token); }

// lparen = "("
void expect_lparen(Parser& p) {
  next_token(p.scan);
  if (!token_is(p.scan, "(")) fail(p.diag, Error::left_paren);
}

// semicolon = ";"
void expect_semicolon(Parser& p) {
  next_token(p.scan);
  // On a match the semicolon stays current, not consumed.
  if (!token_is(p.scan, ";")) fail(p.diag, Error::semicolon);
}

}  // namespace quorc
