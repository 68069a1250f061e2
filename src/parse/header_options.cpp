#include "parse/keys.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "lang/header_options.hpp"
#include "scan/scanner.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

// TO: the key is read from the characters, not as a token.
void compile_to_option(Run& run) {
  skip_blanks(run.scan);
  if (const std::optional<KeyCode> key = parse_key(run)) {
    run.code.header.key = *key;
  } else {
    report_error(run, Error::keycode_expected);
  }
}

// FROM EDIT, FROM DOS_SHELL or FROM ALL.
void compile_from_option(Run& run) {
  next_token(run.scan);
  for (const ModeOption& option : kModeOptions) {
    if (token_is(run.scan, option.name)) {
      run.code.header.mode = option.mode;
      return;
    }
  }
  report_error(run, Error::mode_expected);
}

// A flag option ORs its bit into the header; false when the token is none.
bool compile_flag_option(Run& run) {
  for (const FlagOption& option : kFlagOptions) {
    if (token_is(run.scan, option.name)) {
      run.code.header.flags = static_cast<std::uint8_t>(run.code.header.flags | option.bit);
      return true;
    }
  }
  return false;
}

// One header option; the token is already read.
void compile_header_option(Run& run) {
  if (token_is(run.scan, "TO")) {
    compile_to_option(run);
  } else if (token_is(run.scan, "FROM")) {
    compile_from_option(run);
  } else if (!compile_flag_option(run) && !token_is(run.scan, ";")) {
    report_error(run, Error::semicolon);
  }
}

}  // namespace

void compile_header_options(Run& run) {
  while (!token_is(run.scan, ";") && !run.diag.abort_flag && !run.diag.error_flag) {
    next_token(run.scan);
    compile_header_option(run);
  }
}

}  // namespace quorc
