#include "parse/parser.hpp"

namespace quorc {

void report_syntax_error(Parser& p) { report(p.diag, Error::syntax, p.scan.token); }

bool expect_lparen(Parser& p) {
  next_token(p.scan);
  if (token_is(p.scan, "(")) return true;
  report(p.diag, Error::left_paren);
  return false;
}

void expect_semicolon(Parser& p) {
  next_token(p.scan);
  if (!token_is(p.scan, ";")) report(p.diag, Error::semicolon);
}

}  // namespace quorc
