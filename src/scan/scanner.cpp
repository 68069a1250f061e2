#include "scan/scanner.hpp"

#include <algorithm>
#include <cstring>
#include <array>
#include <string_view>
#include <utility>

#include "lang/literals.hpp"
#include "lang/tokens.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// What the scanner needs to know of a character, one bit each.
enum CharClass : std::uint8_t {
  kBlank = 1,         // tab and space; a line end arrives as a space
  kSingleToken = 2,   // a token on its own
  kDoubling = 4,      // joins a second identical character: "++", "--"
  kTokenEnder = 8,    // ends a word
};

// The class of every byte, built once at compile time so that a character
// is classified by one load.
constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  const auto mark = [&classes](std::string_view chars, std::uint8_t bits) {
    for (const char c : chars) classes[static_cast<unsigned char>(c)] |= bits;
  };
  mark(kBlankChars, kBlank | kTokenEnder);
  mark(kSingleCharTokens, kSingleToken);
  mark(kWordEnders, kTokenEnder);
  // Never inside a line: they stand just past one and stop the walks there.
  mark("\r\n", kTokenEnder);
  classes[static_cast<unsigned char>(kEndOfSource)] |= kTokenEnder;
  mark(kDoublingChars, kDoubling);
  return classes;
}();

// The capital of every byte, so that a word is upper-cased by one load a character.
constexpr std::array<char, 256> kCapitals = [] {
  std::array<char, 256> capitals{};
  for (std::size_t byte = 0; byte < capitals.size(); ++byte) capitals[byte] = upcase_char(static_cast<char>(byte));
  return capitals;
}();

// The capital of `c`, as upcase_char gives it.
char capital_of(char c) { return kCapitals[static_cast<unsigned char>(c)]; }

// True when `c` is of the class `bits`.
bool is_of_class(char c, std::uint8_t bits) { return (kCharClasses[static_cast<unsigned char>(c)] & bits) != 0; }

// Tab and space.
bool is_blank(char c) { return is_of_class(c, kBlank); }

// Characters that are a token on their own.
bool is_single_char_token(char c) { return is_of_class(c, kSingleToken); }

// `+` and `-`.
bool is_doubling(char c) { return is_of_class(c, kDoubling); }

// Characters that end a word.
bool is_token_ender(char c) { return is_of_class(c, kTokenEnder); }

// Skips the leading blanks of the line just read.
void skip_leading_blanks(Scanner& scan) {
  const char* const text = scan.line.data();
  std::size_t next = 0;
  while (is_blank(text[next])) ++next;
  scan.column = static_cast<std::uint32_t>(next + 1);
}

// A source that cannot be read is an error at the first character that
// could not be read, not an early end of the file.
[[noreturn]] void fail_read_error(Scanner& scan) {
  scan.diag.position = Position{scan.line_number, scan.segment_base + static_cast<std::uint32_t>(scan.line.size() + 1)};
  scan.diag.token_length = 1;
  Explanation why;
  if (explaining(scan.diag)) why.message = "the source could not be read on: " + io::reason(scan.source_status);
  fail(scan.diag, Error::source_read_error, {}, std::move(why));
}

// The line is used up: deliver the blank of its end and fetch the next line.
// Once the file has ended or failed it is not read again. Kept out of line:
// it comes once a line, and the walks that call it stay small without it.
[[gnu::noinline]] void start_next_line(Scanner& scan) {
  scan.current_char = ' ';
  scan.new_line_flag = true;
  scan.column = 1;
  ++scan.line_number;
  scan.ended_line_length = scan.segment_base + static_cast<std::uint32_t>(scan.line.size());
  scan.segment_base = 0;
  scan.line_complete = true;
  io::Status& status = scan.source_status;
  if (status == io::kOk) status = io::read_line_part(scan.reader, scan.line_spill, scan.line, scan.line_complete);
  if (status != io::kOk) {
    if (scan.diag.end_line == 0) scan.diag.end_line = scan.line_number;
    if (status != io::kEndOfFile) fail_read_error(scan);
    scan.line = std::string_view("");
    scan.current_char = kEndOfSource;
    scan.stopped = true;
    return;
  }
  skip_leading_blanks(scan);
}

// The part in hand is used up but its line goes on: the next part follows
// with no line end between, and the columns run on.
[[gnu::noinline]] void continue_line(Scanner& scan) {
  scan.segment_base += static_cast<std::uint32_t>(scan.line.size());
  scan.column = 1;
  io::Status& status = scan.source_status;
  status = io::read_line_rest(scan.reader, scan.line_spill, scan.line, scan.line_complete);
  if (status != io::kOk) fail_read_error(scan);
}

// Adds characters to the end of the token; the callers keep it within the
// room of its buffer.
void append_to_token(Scanner& scan, std::string_view chars) {
  char* const start = scan.token_chars.data();
  const std::size_t size = scan.token.size();
  std::copy(chars.begin(), chars.end(), start + size);
  scan.token = std::string_view(start, size + chars.size());
}

// Takes the characters of a string literal up to the next quote, the next
// end-of-source byte or the end of the line at once, as far as the
// token stays within its limit, so that the character by character reading
// sees only the quotes, line ends, those bytes and the character that makes
// the literal too long.
void take_string_run(Scanner& scan) {
  if (scan.pushed_back) return;
  const std::string_view line = scan.line.substr(std::min<std::size_t>(scan.column - 1u, scan.line.size()));
  const std::size_t room = kStringTokenMax - std::min(kStringTokenMax, scan.token.size());
  const std::string_view before_quote = line.substr(0, std::min(line.find(kStringQuote), room));
  const std::string_view run = before_quote.substr(0, before_quote.find(kEndOfSource));
  append_to_token(scan, run);
  scan.column += static_cast<std::uint32_t>(run.size());
}

// A string literal: the quotes kept, each doubled quote reduced to one. Its
// length on its line is kept for the diagnostics, and where it runs on past
// its line (its closing quote forgotten, most likely).
void scan_string_literal(Scanner& scan) {
  const std::uint32_t start_line = scan.line_number;
  std::uint32_t start_line_end = 0;  // known once the literal leaves its line
  const std::uint32_t start_column = scan.diag.position.column;
  scan.diag.token_length = 1;
  bool complete = false;
  do {
    take_string_run(scan);
    read_char(scan);
    if (scan.new_line_flag && scan.current_char != kStringQuote) {
      scan.open_string = scan.diag.position;
      if (start_line_end == 0) start_line_end = scan.ended_line_length;
    }
    append_to_token(scan, std::string_view(&scan.current_char, 1));
    if (scan.token.size() > kStringTokenMax) fail(scan.diag, Error::string_too_long);
    if (scan.current_char == kStringQuote) {
      read_char(scan);
      complete = scan.current_char != kStringQuote;
    }
  } while (!complete && scan.current_char != kEndOfSource);
  unread_char(scan);
  // Past the closing quote comes the character after it on the same line, or the line's end.
  const bool same_line = scan.line_number == start_line && !scan.new_line_flag;
  if (start_line_end == 0) start_line_end = same_line ? 0 : scan.ended_line_length;
  scan.diag.token_length = same_line ? scan.segment_base + scan.column - 1u - start_column
                                     : start_line_end - (start_column - 1u);
}

// The part in hand is used up: a line in parts delivers its next part's
// first character; a line that ended, the blank of its end and the next
// line. Out of line, as start_next_line is.
[[gnu::noinline]] void deliver_past_part(Scanner& scan) {
  while (!scan.line_complete) {
    continue_line(scan);
    if (!scan.line.empty()) {
      scan.current_char = scan.line[0];
      scan.column = 2;
      scan.new_line_flag = false;
      return;
    }
  }
  start_next_line(scan);
}

// Delivers the character at `index` of the line, or, once the line is used
// up, the blank of its end and the next line.
inline void deliver_at(Scanner& scan, std::size_t index) {
  if (index < scan.line.size()) {
    scan.current_char = scan.line[index];
    scan.column = static_cast<std::uint32_t>(index + 2);
    scan.new_line_flag = false;
    return;
  }
  deliver_past_part(scan);
}

// Delivers the character at the column: read_char when nothing is pushed back.
void deliver_next(Scanner& scan) { deliver_at(scan, scan.column - 1u); }

// A word longer than the characters kept: the rest of it counts for nothing.
[[gnu::noinline]] void warn_cut_word(Scanner& scan) {
  Explanation why;
  why.message = "a word of " + std::to_string(scan.diag.token_length) + " characters: only the first " +
                std::to_string(kTokenMax) + " count";
  warn(scan.diag, Warning::name_cut, std::move(why));
}


// The rest of a word that goes on past the part in hand, into the next
// parts of its line: `kept` characters are kept so far, the spelling (when
// kept) holds the word up to the part's end. Out of line: it is rare.
[[gnu::noinline]] void scan_word_on(Scanner& scan, std::size_t kept, std::uint32_t first_column) {
  char* const upper = scan.token_chars.data();
  std::size_t end = 0;
  do {
    continue_line(scan);
    const char* const text = scan.line.data();
    end = 0;
    for (char c = text[end]; !is_token_ender(c); c = text[++end]) {
      upper[kept] = capital_of(c);
      kept += kept < kTokenMax ? 1u : 0u;
    }
    if (scan.keep_spelling) scan.spelling.append(text, end);
  } while (end == scan.line.size() && !scan.line_complete);
  scan.token = std::string_view(upper, kept);
  scan.kind = TokenKind::word;
  scan.diag.token_length = static_cast<std::uint32_t>(scan.segment_base + end + 1 - first_column);
  if (scan.diag.token_length > kTokenMax && warning_on(scan.diag, Warning::name_cut)) warn_cut_word(scan);
  deliver_at(scan, end);
  unread_char(scan);
}

// A word: everything up to a token ender, upper-cased, first 255 kept; the
// spelling, when kept, is never cut. A word is taken from the part of its line
// in hand in one pass after its first character, upper-
// cased into a fixed buffer as it is found; the pass stops at the ender past
// the line, and a character past the limit lands on the buffer's last place,
// which the token never shows.
void scan_word(Scanner& scan) {
  const char* const text = scan.line.data();
  const std::size_t start = scan.column - 1u;
  char* const upper = scan.token_chars.data();
  upper[0] = capital_of(scan.current_char);
  std::size_t kept = 1;
  std::size_t end = start;
  for (char c = text[end]; !is_token_ender(c); c = text[++end]) {
    upper[kept] = capital_of(c);
    kept += kept < kTokenMax ? 1u : 0u;
  }
  if (scan.keep_spelling) {
    scan.spelling.assign(1, scan.current_char);
    scan.spelling.append(text + start, end - start);
  }
  // The walk stopped at the end of a part whose line goes on: so does the word.
  if (end == scan.line.size() && !scan.line_complete) [[unlikely]] {
    return scan_word_on(scan, kept, scan.segment_base + static_cast<std::uint32_t>(start));
  }
  scan.token = std::string_view(upper, kept);
  scan.kind = TokenKind::word;
  scan.diag.token_length = static_cast<std::uint32_t>(end - start + 1);
  if (scan.diag.token_length > kTokenMax && warning_on(scan.diag, Warning::name_cut)) warn_cut_word(scan);
  deliver_at(scan, end);  // the ender, or the blank of the line end
  unread_char(scan);
}

// A single-character token, doubled for "++" and "--".
void scan_single_char(Scanner& scan) {
  const char first = scan.current_char;
  scan.kind = TokenKind::punctuation;
  scan.diag.token_length = 1;
  scan.token_chars[0] = first;
  scan.token_chars[1] = first;
  scan.token = std::string_view(scan.token_chars.data(), 1);
  if (!is_doubling(first)) return;
  read_char(scan);
  if (scan.current_char == first) {
    scan.token = std::string_view(scan.token_chars.data(), 2);
    scan.diag.token_length = 2;
  } else {
    unread_char(scan);
  }
}

// Delivers the first character that is no blank, as read_char would one
// by one, but walks the blanks of a line in one pass.
void skip_to_token(Scanner& scan) {
  if (scan.pushed_back) {
    scan.pushed_back = false;
    if (!is_blank(scan.current_char)) return;
  }
  // The blank of a line end goes round again; the end of the source is no blank.
  do {
    const char* const text = scan.line.data();
    std::size_t next = scan.column - 1u;
    while (is_blank(text[next])) ++next;
    deliver_at(scan, next);
  } while (is_blank(scan.current_char));
}

// Skips a comment whose opening brace is the current token.
void skip_comment(Scanner& scan) {
  int depth = 1;
  do {
    scan_token(scan);
    if (token_is(scan, "{")) {
      ++depth;
    } else if (token_is(scan, "}")) {
      --depth;
    }
  } while (depth != 0 && !scan.stopped);
  if (depth != 0) fail(scan.diag, Error::premature_end);
}

}  // namespace

void start_scanning(Scanner& scan, io::ByteSource source, std::span<std::uint8_t> block) {
  io::start_line_reader(scan.reader, std::move(source), block);
  scan.source_status = io::kOk;
}

bool begins_macro(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && is_blank(line[at])) ++at;
  if (line.size() - at < kMacroDirective.size()) return false;
  for (std::size_t i = 0; i < kMacroDirective.size(); ++i) {
    if (capital_of(line[at + i]) != kMacroDirective[i]) return false;
  }
  at += kMacroDirective.size();
  return at == line.size() || is_token_ender(line[at]);
}

bool skip_to_macro_line(Scanner& scan, std::uint32_t after) {
  // Only the first part of a line can begin a macro.
  while (scan.line_number <= after || scan.segment_base != 0 || !begins_macro(scan.line)) {
    if (scan.source_status != io::kOk) return false;
    if (scan.line_complete) {
      start_next_line(scan);
    } else {
      continue_line(scan);
    }
  }
  if (scan.source_status != io::kOk) return false;
  skip_leading_blanks(scan);
  scan.current_char = ' ';
  scan.new_line_flag = true;
  scan.pushed_back = false;
  scan.stopped = false;
  scan.eof_is_error = false;
  scan.keep_spelling = false;
  return true;
}

void read_char(Scanner& scan) {
  if (scan.pushed_back) {
    scan.pushed_back = false;
    return;
  }
  deliver_next(scan);
}

void unread_char(Scanner& scan) { scan.pushed_back = true; }

void skip_blanks(Scanner& scan) {
  do {
    read_char(scan);
  } while (is_blank(scan.current_char));
  unread_char(scan);
}

void scan_token(Scanner& scan) {
  if (scan.stopped) return;
  // Every form sets the token; the spelling matters only while it is kept.
  if (scan.keep_spelling) scan.spelling.clear();
  // Only the diagnostics stream asks where the token before ended.
  if (explaining(scan.diag)) {
    scan.previous_end = Position{scan.diag.position.line, scan.diag.position.column + scan.diag.token_length};
  }
  skip_to_token(scan);
  scan.diag.position = Position{scan.line_number, scan.column > 1 ? scan.segment_base + scan.column - 1u : 1};
  const char c = scan.current_char;
  if (is_single_char_token(c)) {
    scan_single_char(scan);
  } else if (c == kEndOfSource) {
    scan.token = {};
    scan.kind = TokenKind::end;
    scan.diag.token_length = 1;
    if (scan.eof_is_error) fail(scan.diag, Error::premature_end);
  } else if (c == kStringQuote) {
    scan.token = {};
    scan.kind = TokenKind::string;
    append_to_token(scan, std::string_view(&c, 1));
    scan_string_literal(scan);
  } else {
    scan_word(scan);
  }
  if (scan.keep_spelling && scan.spelling.empty()) scan.spelling.assign(scan.token);
}

void skip_comments(Scanner& scan) {
  for (;;) {
    skip_comment(scan);
    scan_token(scan);
    // A stopped scanner leaves the token as it is: a "{" there is no comment.
    if (!token_is(scan, "{") || scan.stopped) return;
  }
}

}  // namespace quorc
