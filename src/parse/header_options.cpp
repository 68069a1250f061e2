#include "diag/errors.hpp"
#include "lang/header_options.hpp"
#include "lang/tokens.hpp"
#include "parse/explain.hpp"
#include "parse/keys.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"
#include "scan/keys.hpp"

namespace quorc {

namespace {

// to-option = "TO" key
// TO: the key is read from the characters, not as a token.
void compile_to_option(Parser& p) {
  const std::string name = scan_key_after_blanks(p.scan);
  const std::optional<KeyCode> key = look_up_key(name);
  if (!key) fail(p.diag, Error::keycode_expected, {}, explain_unknown_key(p, name, p.scan.key_span));
  p.code.header.key = *key;
}

// from-option = "FROM" ( "EDIT" | "DOS_SHELL" | "ALL" )
// FROM EDIT, FROM DOS_SHELL or FROM ALL.
void compile_from_option(Parser& p) {
  next_token(p.scan);
  for (const ModeOption& option : kModeOptions) {
    if (token_is(p.scan, option.name)) {
      p.code.header.mode = option.mode;
      return;
    }
  }
  fail(p.diag, Error::mode_expected);
}

// flag-option = "TRANS" | "HIDDEN" | "PERM" | "TRANS2" | "DUMP"
// A flag option ORs its bit into the header; false when the token is none.
bool compile_flag_option(Parser& p) {
  for (const FlagOption& option : kFlagOptions) {
    if (token_is(p.scan, option.name)) {
      p.code.header.flags = static_cast<std::uint8_t>(p.code.header.flags | option.bit);
      return true;
    }
  }
  return false;
}

// header-option = to-option | from-option | flag-option
// One header option; the token is already read.
void compile_header_option(Parser& p) {
  if (token_is(p.scan, keyword::to)) {
    compile_to_option(p);
  } else if (token_is(p.scan, keyword::from)) {
    compile_from_option(p);
  } else if (!compile_flag_option(p) && !token_is(p.scan, ";")) {
    fail(p.diag, Error::semicolon);
  }
}

}  // namespace

// header-options = { header-option } ";"
void compile_header_options(Parser& p) {
  while (!token_is(p.scan, ";") && !p.scan.ways.stopped) {
    next_token(p.scan);
    compile_header_option(p);
  }
}

}  // namespace quorc
