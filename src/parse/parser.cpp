#include "parse/parser.hpp"

#include "driver/run_state.hpp"

namespace quorc {

bool expect_lparen(Run& run) {
  next_token(run.scan);
  if (token_is(run.scan, "(")) return true;
  report_error(run, Error::left_paren);
  return false;
}

void expect_semicolon(Run& run) {
  next_token(run.scan);
  if (!token_is(run.scan, ";")) report_error(run, Error::semicolon);
}

}  // namespace quorc
