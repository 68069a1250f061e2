#include "scan/scanner.hpp"

#include <string_view>

#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "io/buffered_file.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// Tab and space; a line end arrives as a space.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Characters that are a token on their own.
bool is_single_char_token(char c) {
  return std::string_view("()*+,-/;=[]{}").find(c) != std::string_view::npos;
}

// `+` and `-` join a second identical character: "++", "--".
bool is_doubling(char c) { return c == '+' || c == '-'; }

// Characters that end a word; `=` and `:` do not, so `X:=5` is one word.
bool is_token_ender(char c) {
  return c == kEndOfSource || is_blank(c) || (c != '=' && is_single_char_token(c));
}

// Skips the leading blanks of the line just read.
void skip_leading_blanks(Scanner& scan) {
  while (scan.column <= scan.line_text.size() && is_blank(scan.line_text[scan.column - 1u])) {
    ++scan.column;
  }
}

// A source that cannot be read is an error at the first character that
// could not be read, not an early end of the file.
void report_read_error(Run& run) {
  const Scanner& scan = run.scan;
  run.diag.position = Position{scan.line_number, static_cast<std::uint16_t>(scan.line_text.size() + 1)};
  report_error(run, Error::source_read_error);
}

// The line is used up: deliver the blank of its end and fetch the next line.
// Once the file has ended or failed it is not read again.
void start_next_line(Run& run) {
  Scanner& scan = run.scan;
  scan.current_char = ' ';
  scan.new_line_flag = true;
  scan.column = 1;
  ++scan.line_number;
  io::Status& status = run.source.reader_status;
  if (status == io::kOk) status = io::read_line(run.file_hook, run.source_file, scan.line_text);
  if (status != io::kOk) {
    if (status != io::kEndOfFile) report_read_error(run);
    scan.line_text.clear();
    scan.current_char = kEndOfSource;
    run.diag.abort_flag = true;
    return;
  }
  skip_leading_blanks(scan);
}

// A string literal: the quotes kept, each doubled quote reduced to one.
void scan_string_literal(Run& run) {
  Scanner& scan = run.scan;
  bool complete = false;
  do {
    read_char(run);
    scan.token += scan.current_char;
    if (scan.token.size() > kStringTokenMax) {
      report_error(run, Error::string_too_long);
      return;
    }
    if (scan.current_char == '\'') {
      read_char(run);
      complete = scan.current_char != '\'';
    }
  } while (!complete && scan.current_char != kEndOfSource);
  unread_char(run);
}

// A word: everything up to a token ender, upper-cased, first 255 kept.
void scan_word(Run& run) {
  Scanner& scan = run.scan;
  while (!is_token_ender(scan.current_char)) {
    if (scan.token.size() < kTokenMax) scan.token += scan.current_char;
    if (scan.keep_spelling) scan.spelling += scan.current_char;
    read_char(run);
  }
  unread_char(run);
  upcase_text(scan.token);
}

// A single-character token, doubled for "++" and "--".
void scan_single_char(Run& run) {
  Scanner& scan = run.scan;
  const char first = scan.current_char;
  scan.token = first;
  if (!is_doubling(first)) return;
  read_char(run);
  if (scan.current_char == first) {
    scan.token += first;
  } else {
    unread_char(run);
  }
}

// Skips a comment whose opening brace is the current token.
void skip_comment(Run& run) {
  int depth = 1;
  do {
    scan_token(run);
    if (token_is(run, "{")) {
      ++depth;
    } else if (token_is(run, "}")) {
      --depth;
    }
  } while (depth != 0 && !run.diag.error_flag && !run.diag.abort_flag);
  if (!run.diag.error_flag && depth != 0) report_error(run, Error::premature_end);
}

}  // namespace

void read_char(Run& run) {
  Scanner& scan = run.scan;
  if (scan.pushed_back) {
    scan.pushed_back = false;
    return;
  }
  scan.new_line_flag = false;
  if (scan.column <= scan.line_text.size()) {
    scan.current_char = scan.line_text[scan.column - 1u];
    ++scan.column;
    return;
  }
  start_next_line(run);
}

void unread_char(Run& run) { run.scan.pushed_back = true; }

void skip_blanks(Run& run) {
  do {
    read_char(run);
  } while (is_blank(run.scan.current_char));
  unread_char(run);
}

void scan_token(Run& run) {
  if (run.diag.abort_flag) return;
  Scanner& scan = run.scan;
  scan.token.clear();
  scan.spelling.clear();
  do {
    read_char(run);
  } while (is_blank(scan.current_char));
  run.diag.position = Position{scan.line_number, scan.column > 1 ? scan.column - 1u : 1};
  const char c = scan.current_char;
  if (is_single_char_token(c)) {
    scan_single_char(run);
  } else if (c == kEndOfSource) {
    if (run.source.eof_is_error) report_error(run, Error::premature_end);
  } else if (c == '\'') {
    scan.token = c;
    scan_string_literal(run);
  } else {
    scan_word(run);
  }
  if (scan.keep_spelling && scan.spelling.empty()) scan.spelling = scan.token;
}

void next_token(Run& run) {
  for (;;) {
    scan_token(run);
    // A stopped scanner leaves the token as it is; never loop on it.
    if (!token_is(run, "{") || run.diag.abort_flag) return;
    skip_comment(run);
    if (run.diag.error_flag) return;
  }
}

bool token_is(const Run& run, std::string_view text) { return same_text(run.scan.token, text); }

}  // namespace quorc
