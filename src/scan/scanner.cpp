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
  kLineEnd = 16,      // may end the text in hand: CR, LF, and NUL where it stands past it
  kStringStop = 32,   // ends a run of a string literal's characters: the quote, CR, LF, NUL
  kNoWord = 64,       // begins a token that is no word: a single character, the quote, NUL
  kOpensComment = 128,  // opens a comment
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
  classes[static_cast<unsigned char>(kCommentOpen.front())] |= kOpensComment;
  mark(std::string_view("\r\n\0", 3), kLineEnd | kStringStop);
  classes[static_cast<unsigned char>(kStringQuote)] |= kStringStop | kNoWord;
  mark(kSingleCharTokens, kNoWord);
  classes[static_cast<unsigned char>(kEndOfSource)] |= kNoWord;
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

// The class bits of `c`.
std::uint8_t class_of(char c) { return kCharClasses[static_cast<unsigned char>(c)]; }

// True when `c` is of the class `bits`.
bool is_of_class(char c, std::uint8_t bits) { return (class_of(c) & bits) != 0; }

// Tab and space.
bool is_blank(char c) { return is_of_class(c, kBlank); }


// Characters that end a word.
bool is_token_ender(char c) { return is_of_class(c, kTokenEnder); }

// True when the cursor stands at the end of the text's line or part: a line
// end in place, or the NUL past the text in hand (a NUL inside the text is a
// character of the source).
bool at_line_end(const Scanner& scan, const char* at) {
  return is_of_class(*at, kLineEnd) && (*at != kEndOfSource || at == scan.text_end);
}

// Skips the blanks at the cursor.
void skip_leading_blanks(Scanner& scan) {
  const char* at = scan.cursor;
  while (is_blank(*at)) ++at;
  scan.cursor = at;
}

// Makes `at` the first character of the line, or of its part, in hand;
// the part begins segment_base characters into its line.
void begin_line_at(Scanner& scan, const char* at) {
  scan.line_begin = at;
  const std::uint64_t column_origin = reinterpret_cast<std::uintptr_t>(at) - scan.segment_base - 1u;
  scan.position_origin = (column_origin << 32u) - scan.line_number;
}

// Makes `text` the text in hand, its first character the next to deliver.
void take_text(Scanner& scan, std::string_view text, bool in_place) {
  scan.cursor = text.data();
  begin_line_at(scan, text.data());
  scan.text_end = text.data() + text.size();
  scan.in_place = in_place;
}

// A source that cannot be read is an error at the first character that
// could not be read, not an early end of the file: past what was read of
// the line, which is the text in hand.
[[noreturn]] void fail_read_error(Scanner& scan, std::string_view read) {
  take_text(scan, read, false);
  const auto size = static_cast<std::uint32_t>(read.size());
  scan.diag.position = Position{scan.line_number, scan.segment_base + size + 1};
  scan.diag.token_length = 1;
  Explanation why;
  if (explaining(scan.diag)) why.message = "the source could not be read on: " + io::reason(scan.source_status);
  fail(scan.diag, Error::source_read_error, {}, std::move(why));
}

// The end of the source, where the read that answered `read` did not give
// a line: the text in hand is none, and every delivery from now on is the
// end's, the line count running on.
void reach_end(Scanner& scan, std::string_view read) {
  if (scan.diag.end_line == 0) scan.diag.end_line = scan.line_number;
  if (scan.source_status != io::kEndOfFile) fail_read_error(scan, read);
  take_text(scan, std::string_view(kNoText, 0), false);
  scan.current_char = kEndOfSource;
  scan.ways.stopped = true;
}

// The line in hand, of `part_size` characters in its last part, has ended:
// the blank of its end is delivered, the line count moves on, and the next
// line begins with no part of it before.
void end_line(Scanner& scan, std::uint32_t part_size) {
  scan.current_char = ' ';
  scan.new_line_flag = true;
  ++scan.line_number;
  --scan.position_origin;  // the line number it holds moves on with it
  scan.ended_line_length = scan.segment_base + part_size;
  scan.segment_base = 0;
  scan.line_complete = true;
}

// Just past the line end in place at `at`: CR LF, lone CR or lone LF.
const char* past_line_end(const Scanner& scan, const char* at) {
  return at + (at[0] == '\r' && at + 1 < scan.text_end && at[1] == '\n' ? 2 : 1);
}

// With the cursor at the end of its line or part: a line in parts goes on
// with its next part, with no line end between and the columns running on
// (true: the cursor stands on it, which may be empty). Any other line ends:
// the blank of its end is delivered and the next line, past its leading
// blanks, is in hand; or, once the source has ended, the end is delivered
// (false). Once the file has ended or failed it is not read again. Kept out
// of line: it comes once a line, and the walks that call it stay small.
[[gnu::noinline]] bool pass_line_end(Scanner& scan) {
  const auto part_size = static_cast<std::uint32_t>(scan.cursor - scan.line_begin);
  io::Status& status = scan.source_status;
  if (!scan.in_place && !scan.line_complete && status == io::kOk) {
    scan.segment_base += part_size;
    std::string_view part;
    status = io::read_line_rest(scan.reader, scan.line_spill, part, scan.line_complete);
    if (status != io::kOk) fail_read_error(scan, part);
    take_text(scan, part, false);
    return true;
  }
  end_line(scan, part_size);
  if (scan.in_place) {
    scan.cursor = past_line_end(scan, scan.cursor);
    begin_line_at(scan, scan.cursor);
  }
  if (!scan.in_place || scan.cursor == scan.text_end) {
    // Once the source has failed, the text in hand is what was read of its last line.
    std::string_view text(scan.line_begin, static_cast<std::size_t>(scan.text_end - scan.line_begin));
    bool in_place = false;
    if (status == io::kOk) status = io::read_lines(scan.reader, scan.line_spill, text, in_place, scan.line_complete);
    if (status != io::kOk) {
      reach_end(scan, text);
      return false;
    }
    take_text(scan, text, in_place);
  }
  skip_leading_blanks(scan);
  return false;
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
// NUL or the end of the line at once, as far as the token stays within its
// limit, so that the character by character reading sees only the quotes,
// line ends, NULs and the character that makes the literal too long.
void take_string_run(Scanner& scan) {
  if (scan.ways.pushed_back) return;
  const std::size_t room = kStringTokenMax - std::min(kStringTokenMax, scan.token.size());
  const char* const start = scan.cursor;
  const char* at = start;
  while (static_cast<std::size_t>(at - start) < room && !is_of_class(*at, kStringStop)) ++at;
  append_to_token(scan, std::string_view(start, static_cast<std::size_t>(at - start)));
  scan.cursor = at;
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
  // The character after a closing quote tells whether the quote is doubled.
  // Where it stands in the text in hand it is looked at rather than read, so
  // that the next token finds no character pushed back, which would take
  // it off the scanner's plain way.
  bool looked_past = false;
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
      if (!at_line_end(scan, scan.cursor) && *scan.cursor != kStringQuote) {
        looked_past = true;
        break;
      }
      read_char(scan);
      complete = scan.current_char != kStringQuote;
    }
  } while (!complete && scan.current_char != kEndOfSource);
  if (!looked_past) unread_char(scan);
  // Past the closing quote comes the character after it on the same line, or
  // the line's end; the cursor stands on that character when it was looked
  // at, and past it when it was read.
  const bool same_line = scan.line_number == start_line && !scan.new_line_flag;
  if (start_line_end == 0) start_line_end = same_line ? 0 : scan.ended_line_length;
  const std::uint32_t past_end = next_column(scan) - (looked_past ? 0u : 1u);
  scan.diag.token_length = same_line ? scan.segment_base + past_end - start_column : start_line_end - (start_column - 1u);
}

// Brings the cursor onto the next character to deliver, as reading one
// ahead does: past a part's end onto the next part's first character (true);
// at a line's end, the blank of the end is delivered and pushed back, and at
// the source's end the end (false).
bool look_ahead(Scanner& scan) {
  while (at_line_end(scan, scan.cursor)) {
    if (!pass_line_end(scan)) {
      scan.ways.pushed_back = true;
      return false;
    }
  }
  return true;
}

// A word longer than the characters kept: the rest of it counts for nothing.
[[gnu::noinline]] void warn_cut_word(Scanner& scan) {
  Explanation why;
  why.message = "a word of " + std::to_string(scan.diag.token_length) + " characters: only the first " +
                std::to_string(kTokenMax) + " count";
  warn(scan.diag, Warning::name_cut, std::move(why));
}

// Upper-cases the characters from `at` up to the next token ender into the
// token's buffer after its `kept` characters, the first 255 kept: a
// character past the limit lands on the buffer's last place, which the
// token never shows. Answers where the walk stopped.
const char* take_word_chars(Scanner& scan, const char* at, std::size_t& kept) {
  char* const upper = scan.token_chars.data();
  // Up to the limit, each character has a place of its own; the walk stops
  // there only to go on the slower way that counts them.
  const char* const limit = at + (kTokenMax - kept);
  const char* const from = at - kept;
  for (char c = *at; !is_token_ender(c); c = *++at) {
    if (at == limit) [[unlikely]] {
      for (; !is_token_ender(c); c = *++at) upper[kTokenMax] = capital_of(c);
      break;
    }
    upper[at - from] = capital_of(c);
  }
  kept = std::min(static_cast<std::size_t>(at - from), kTokenMax);
  return at;
}

// The word whose characters are taken: its token, kind and length.
void finish_word(Scanner& scan, std::size_t kept, std::uint32_t length) {
  scan.token = std::string_view(scan.token_chars.data(), kept);
  scan.kind = TokenKind::word;
  scan.diag.token_length = length;
  if (length > kTokenMax && warning_on(scan.diag, Warning::name_cut)) warn_cut_word(scan);
}

// The rest of a word that goes on past the part in hand, into the next
// parts of its line: `kept` characters are kept so far, the spelling (when
// kept) holds the word up to the part's end. Out of line: it is rare.
[[gnu::noinline]] void scan_word_on(Scanner& scan, std::size_t kept, std::uint32_t first_column) {
  const char* end = scan.cursor;
  do {
    pass_line_end(scan);
    end = take_word_chars(scan, scan.cursor, kept);
    if (scan.ways.keep_spelling) scan.spelling.append(scan.cursor, static_cast<std::size_t>(end - scan.cursor));
    scan.cursor = end;
  } while (end == scan.text_end && !scan.line_complete);
  finish_word(scan, kept, scan.segment_base + next_column(scan) - first_column);
  look_ahead(scan);
}

// The end of a word whose characters are taken, where more than the token
// is to do: a word that ends where its line or part does goes on into the
// next part of a line in parts, else the scanner reads on past the line's
// end, as looking for the ender does; a word too long is warned of; the
// spelling is kept. Out of line, so that the common word costs no call.
[[gnu::noinline]] void finish_word_slowly(Scanner& scan, const char* first, std::size_t kept) {
  const char* const end = scan.cursor;
  if (scan.ways.keep_spelling) scan.spelling.assign(first, static_cast<std::size_t>(end - first));
  if (!at_line_end(scan, end)) return finish_word(scan, kept, static_cast<std::uint32_t>(end - first));
  if (!scan.in_place && end == scan.text_end && !scan.line_complete) {
    return scan_word_on(scan, kept, scan.segment_base + static_cast<std::uint32_t>(first - scan.line_begin) + 1);
  }
  finish_word(scan, kept, static_cast<std::uint32_t>(end - first));
  look_ahead(scan);
}

#if QUORC_SSE2
// The first 16 characters from `first` upper-cased into the token's buffer,
// and how many of them lead before the first that may end a word: every
// byte up to "-", and the other signs that end a word. Most bytes up to "-"
// are no enders, which the caller tells by the class table; the rest are
// words' characters for certain. Where the token is a word of up to 15
// characters, as nearly all are, that is the whole walk, with no branch
// that depends on its length.
std::size_t take_sixteen_chars(Scanner& scan, const char* first) {
  const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
  const auto bytes = [](char c) { return _mm_set1_epi8(c); };
  const auto at_most = [](__m128i x, char c) { return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(c)), x); };
  const __m128i folded = _mm_or_si128(chars, bytes(0x20));  // "[" with "{", "]" with "}"
  const __m128i may_end = _mm_or_si128(
      _mm_or_si128(at_most(chars, '-'), _mm_cmpeq_epi8(chars, bytes('/'))),
      _mm_or_si128(_mm_cmpeq_epi8(chars, bytes(';')),
                   _mm_or_si128(_mm_cmpeq_epi8(folded, bytes('{')), _mm_cmpeq_epi8(folded, bytes('}')))));
  const __m128i lower = at_most(_mm_sub_epi8(chars, bytes('a')), 'z' - 'a');
  const __m128i capitals = _mm_sub_epi8(chars, _mm_and_si128(lower, bytes(0x20)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(scan.token_chars.data()), capitals);
  const auto ends = static_cast<unsigned>(_mm_movemask_epi8(may_end)) | 0x10000u;
  return static_cast<std::size_t>(__builtin_ctz(ends));
}
#endif

// The characters of the word that begins at `first`, upper-cased into the
// token's buffer: answers where the word ends, with `kept` the characters
// kept.
const char* take_word(Scanner& scan, const char* first, std::size_t& kept) {
  scan.token_chars[0] = capital_of(*first);
  kept = 1;
  // A word of one character, the most frequent, is taken at once.
  if (is_token_ender(first[1])) return first + 1;
#if QUORC_SSE2
  static_assert(kTokenMax + 1 >= 16);
  if (scan.text_end - first >= 16) {
    kept = take_sixteen_chars(scan, first);
    const char* const at = first + kept;
    if (kept < 16 && is_token_ender(*at)) return at;
    return take_word_chars(scan, at, kept);
  }
#endif
  return take_word_chars(scan, first + 1, kept);
}

// A word: everything up to a token ender, upper-cased, first 255 kept; the
// spelling, when kept, is never cut. A word is taken from the part of its
// line in hand in one pass, upper-cased into a fixed buffer as it is found.
void scan_word(Scanner& scan, const char* first) {
  std::size_t kept = 0;
  const char* const end = take_word(scan, first, kept);
  scan.cursor = end;
  const auto length = static_cast<std::uint32_t>(end - first);
  if (scan.ways.keep_spelling || length > kTokenMax || is_of_class(*end, kLineEnd)) [[unlikely]] {
    return finish_word_slowly(scan, first, kept);
  }
  scan.token = std::string_view(scan.token_chars.data(), kept);
  scan.kind = TokenKind::word;
  scan.diag.token_length = length;
}

// "++" or "--" where the character after a "+" or "-" is the same; the
// scanner reads one ahead to tell, past a line's end too.
[[gnu::noinline]] void scan_doubling(Scanner& scan, char first) {
  if (!look_ahead(scan) || *scan.cursor != first) return;
  ++scan.cursor;
  scan.token = std::string_view(scan.token_chars.data(), 2);
  scan.diag.token_length = 2;
}

// A single-character token, doubled for "++" and "--"; a comment that
// opens is skipped, with any that follow it, unless the token is read
// inside one. `classes` are the character's.
void scan_single_char(Scanner& scan, const char* at, std::uint8_t classes) {
  const char first = *at;
  scan.cursor = at + 1;
  scan.kind = TokenKind::punctuation;
  scan.diag.token_length = 1;
  scan.token_chars[0] = first;
  scan.token_chars[1] = first;
  scan.token = std::string_view(scan.token_chars.data(), 1);
  if ((classes & (kDoubling | kOpensComment)) == 0) return;
  if ((classes & kDoubling) != 0) return scan_doubling(scan, first);
  if (!scan.ways.in_comment) skip_comments(scan);
}

// The end of the source, or a NUL in it: a token of its own, and error 100
// where a token is needed.
void scan_end(Scanner& scan) {
  scan.token = {};
  scan.kind = TokenKind::end;
  scan.diag.token_length = 1;
  if (scan.eof_is_error) fail(scan.diag, Error::premature_end);
}

// A string literal's token, from its opening quote at `at`.
[[gnu::noinline]] void scan_string(Scanner& scan, const char* at) {
  scan.cursor = at + 1;
  scan.token = {};
  scan.kind = TokenKind::string;
  append_to_token(scan, std::string_view(at, 1));
  scan_string_literal(scan);
}

// The blanks up to a token stopped at a line end or a NUL at `at`: the line
// ends arrive as blanks and are passed, and so are the blanks after them.
// Answers where the token begins, or nothing when the end of the source
// came first, which is then the token. Out of line: once a line.
[[gnu::noinline]] const char* pass_line_ends(Scanner& scan, const char* at) {
  while (at_line_end(scan, at)) {
    scan.cursor = at;
    if (!pass_line_end(scan) && scan.ways.stopped) {
      scan.diag.position = Position{scan.line_number, 1};
      scan_end(scan);
      return nullptr;
    }
    at = scan.cursor;
    while (is_blank(*at)) ++at;
  }
  return at;
}

// The line ends before a token at `at`, and the blanks after them, as
// pass_line_ends passes them: a line end in place with the next line in
// place behind it is crossed here, as pass_line_end crosses it, and the rest
// is left to pass_line_ends. Answers where the token begins, or nothing when
// the end of the source came first.
const char* cross_line_ends(Scanner& scan, const char* at) {
  while (scan.in_place && *at != kEndOfSource) {
    const char* next = past_line_end(scan, at);
    if (next == scan.text_end) break;
    end_line(scan, static_cast<std::uint32_t>(at - scan.line_begin));
    begin_line_at(scan, next);
    at = next;
    while (is_blank(*at)) ++at;
    if (!is_of_class(*at, kLineEnd)) return at;
  }
  return pass_line_ends(scan, at);
}

}  // namespace

namespace {

// The token that begins at `at`, of the classes of its first character:
// its position kept, and its form told by those classes.
[[gnu::always_inline]] inline void cut_token_at(Scanner& scan, const char* at, std::uint8_t classes) {
  const std::uint64_t position = (std::uint64_t{reinterpret_cast<std::uintptr_t>(at)} << 32u) - scan.position_origin;
  scan.diag.position = Position{static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(position >> 32u)};
  if ((classes & kNoWord) == 0) return scan_word(scan, at);
  if ((classes & kSingleToken) != 0) return scan_single_char(scan, at, classes);
  if (*at == kStringQuote) return scan_string(scan, at);
  scan.cursor = at + 1;  // a NUL in the source
  scan_end(scan);
}

// The token after the line ends at `at`. Out of line, once a line, so that
// the token within a line is cut without saving a register.
[[gnu::noinline]] void cut_token_past_line_ends(Scanner& scan, const char* at) {
  at = cross_line_ends(scan, at);
  if (at == nullptr) return;
  cut_token_at(scan, at, class_of(*at));
}

}  // namespace

// Cuts the token that begins at or after the cursor, nothing being pushed
// back: blanks skipped, the position kept, and the token's form told by its
// first character's class. Its own function, so that both ways to it reach
// it by a jump and it reaches each form by one.
void cut_token(Scanner& scan) {
  const char* at = scan.cursor;
  std::uint8_t classes = class_of(*at);
  while ((classes & kBlank) != 0) classes = class_of(*++at);
  if ((classes & kLineEnd) != 0) [[unlikely]] return cut_token_past_line_ends(scan, at);
  cut_token_at(scan, at, classes);
}

namespace {

// The token asked for where a character is pushed back: a blank is passed
// over; the end of the source is the token; any other character is at the
// cursor again, where the token begins.
[[gnu::noinline]] void cut_token_after_pushed_back(Scanner& scan) {
  scan.ways.pushed_back = false;
  if (is_blank(scan.current_char)) return cut_token(scan);
  if (scan.cursor != kNoText) {
    --scan.cursor;
    return cut_token(scan);
  }
  scan.diag.position = delivered_position(scan);
  scan_end(scan);
}

// The token asked for, whatever is pushed back.
void cut_next_token(Scanner& scan) {
  if (scan.ways.pushed_back) return cut_token_after_pushed_back(scan);
  cut_token(scan);
}

// The token asked for while its spelling is kept, as it is written.
[[gnu::noinline]] void cut_spelled_token(Scanner& scan) {
  scan.spelling.clear();
  cut_next_token(scan);
  if (scan.spelling.empty()) scan.spelling.assign(scan.token);
}

}  // namespace

// scan_token where the source has ended, something is pushed back, the
// spelling is kept or the tokens of a comment are read.
void scan_token_carefully(Scanner& scan) {
  // Inside a comment, that is the only way taken for most tokens: it is
  // told by one test.
  constexpr ScanWays kOnlyInComment{.in_comment = true};
  if (std::memcmp(&scan.ways, &kOnlyInComment, sizeof kOnlyInComment) == 0) return cut_token(scan);
  if (scan.ways.stopped) return;
  if (scan.ways.keep_spelling) return cut_spelled_token(scan);
  cut_next_token(scan);
}

namespace {

// Skips a comment whose opening brace is the current token.
void skip_comment(Scanner& scan) {
  int depth = 1;
  do {
    scan_token(scan);
    if (token_is(scan, kCommentOpen)) {
      ++depth;
    } else if (token_is(scan, kCommentClose)) {
      --depth;
    }
  } while (depth != 0 && !scan.ways.stopped);
  if (depth != 0) fail(scan.diag, Error::premature_end);
  scan.comment_end = Position{scan.diag.position.line, scan.diag.position.column + scan.diag.token_length};
}

}  // namespace

void start_scanning(Scanner& scan, io::ByteSource source, std::span<std::uint8_t> block) {
  io::start_line_reader(scan.reader, std::move(source), block);
  scan.source_status = io::kOk;
  take_text(scan, std::string_view(kNoText, 0), false);
}

std::string_view current_line(const Scanner& scan) {
  const char* end = scan.text_end;
  if (scan.in_place) {
    end = scan.line_begin;
    while (*end != '\r' && *end != '\n') ++end;
  }
  return std::string_view(scan.line_begin, static_cast<std::size_t>(end - scan.line_begin));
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
  while (scan.line_number <= after || scan.segment_base != 0 || !begins_macro(current_line(scan))) {
    if (scan.source_status != io::kOk) return false;
    scan.cursor = scan.line_begin + current_line(scan).size();
    pass_line_end(scan);
  }
  if (scan.source_status != io::kOk) return false;
  scan.cursor = scan.line_begin;
  skip_leading_blanks(scan);
  scan.current_char = ' ';
  scan.new_line_flag = true;
  scan.ways.pushed_back = false;
  scan.ways.stopped = false;
  scan.eof_is_error = false;
  scan.ways.keep_spelling = false;
  return true;
}

void read_char(Scanner& scan) {
  if (scan.ways.pushed_back) {
    scan.ways.pushed_back = false;
    return;
  }
  while (at_line_end(scan, scan.cursor)) {
    if (!pass_line_end(scan)) return;
  }
  scan.current_char = *scan.cursor++;
  scan.new_line_flag = false;
}

void unread_char(Scanner& scan) { scan.ways.pushed_back = true; }

void skip_blanks(Scanner& scan) {
  do {
    read_char(scan);
  } while (is_blank(scan.current_char));
  unread_char(scan);
}

void skip_comments(Scanner& scan) {
  // The tokens of a comment, and the one after it, are read as they stand:
  // a brace in them only counts.
  struct InComment {
    Scanner& scan;
    explicit InComment(Scanner& s) : scan(s) { scan.ways.in_comment = true; }
    ~InComment() { scan.ways.in_comment = false; }
    InComment(const InComment&) = delete;
    InComment& operator=(const InComment&) = delete;
  } in_comment(scan);
  for (;;) {
    skip_comment(scan);
    scan_token(scan);
    // A stopped scanner leaves the token as it is: a "{" there is no comment.
    if (!token_is(scan, kCommentOpen) || scan.ways.stopped) break;
  }
  scan.after_comment = scan.diag.position;
}

}  // namespace quorc
