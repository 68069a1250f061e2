// The source as one stream of characters, cut into tokens on demand. Every
// line end arrives as one blank; a line's leading blanks never arrive. The
// scanner reads its bytes through its line reader from whatever byte source
// it is given (a file, or text in memory) and reports through the
// diagnostics, whose position it keeps at the current token.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "diag/diagnostics.hpp"
#include "io/byte_source.hpp"
#include "io/line_reader.hpp"
#include "io/status.hpp"
#include "lang/literals.hpp"
#include "lang/vector_unit.hpp"
#include "text/text.hpp"

namespace quorc {

inline constexpr std::size_t kTokenMax = 255;
inline constexpr std::size_t kStringTokenMax = 253;
inline constexpr char kEndOfSource = '\0';
inline constexpr char kFormFeed = '\x0c';

// What a token is, told by the scanner as it cuts the token, so that the
// parser never looks at its characters to find out.
enum class TokenKind : std::uint8_t {
  end,          // nothing: the end of the source, or a NUL byte
  word,         // a name, a keyword, an operator of letters or signs ("<=", ":=")
  label,        // a word that ends in ':'
  number,       // a word that begins with a digit
  hex_number,   // '$' and nothing but hexadecimal digits, maybe none
  string,       // a quoted literal, its quotes kept
  punctuation,  // a character that is a token on its own, or "++" or "--"
};

// Nothing to read: where the scanner stands before the first line and after
// the last. One object for the whole program, so that its address tells it.
inline constexpr char kNoText[] = "";

// What takes a token's scan off its plain way, each a byte of one word, so
// that the plain way is told by one test.
struct ScanWays {
  // The source has ended: every token asked for is the one in hand again,
  // until a construct begun after the end resumes the scanner (resume).
  bool stopped = false;
  bool pushed_back = false;    // the next read_char delivers current_char again
  bool keep_spelling = false;  // the next tokens are also kept as written
  bool in_comment = false;     // the tokens of a comment are read: a "{" opens none
};

// True when none of the ways is taken.
inline bool plain_way(const ScanWays& ways) {
  static_assert(sizeof(ScanWays) == sizeof(std::uint32_t));
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, &ways, sizeof bytes);
  return bytes == 0;
}

struct Scanner {
  Diagnostics& diag;
  io::LineReader reader{};             // the source's lines
  io::Status source_status = io::kOk;  // answer of the last read; once not 0, nothing more is read
  bool eof_is_error = false;           // on while a macro is compiled: the end where a token is needed is error 100
  ScanWays ways{};
  // The text in hand: lines where they lie in the reader's block, each with
  // its line end (in_place), or one line, or a part of a long one, collected
  // in line_spill. Every walk along it stops at a line end or a NUL, so none
  // has to count: past collected text stands the NUL that ends line_spill,
  // told from a NUL of the source by its address.
  const char* cursor = kNoText;        // the next character to deliver
  const char* line_begin = kNoText;    // where the line, or its part, in hand begins
  const char* text_end = kNoText;      // just past the text in hand
  // A character's position in one word, the column in its high half and
  // the line in its low half, is its address shifted up by 32 bits less
  // this, so that a position costs a shift and a subtraction: the address
  // one column before the line's first, shifted so, less the line number.
  std::uint64_t position_origin = 0;
  bool in_place = false;
  std::string line_spill{};            // where a line not seen in place is collected
  std::uint32_t line_number = 0;       // lines begun so far
  // A long line comes in parts: the part in hand begins segment_base
  // characters into its line, and line_complete says whether the line ends
  // with it.
  std::uint32_t segment_base = 0;
  bool line_complete = true;
  std::uint32_t ended_line_length = 0;  // the characters of the line before the one in hand
  char current_char = kEndOfSource;    // the character delivered last; 0 at end of source
  bool new_line_flag = false;          // the last delivery was the blank of a line end
  // The current token, empty at end of source. It views token_chars (or
  // nothing), so a scanner is never copied: the copy would view the original.
  std::string_view token{};
  TokenKind kind = TokenKind::end;     // word for every word: token_kind tells labels and numbers
  // Just past the brace that closed the comments before the token at
  // `after_comment`, which is then the token before that one.
  Position comment_end{};
  std::optional<Position> after_comment{};
  std::optional<Position> open_string{};  // the last string literal that ran on past its line
  Span key_span{};                     // the key scan_key read last, for the diagnostics
  bool key_bracketed = false;          // it was written in angle brackets
  // The characters of the token, as the scanner builds it. Aligned, so that
  // the words the parser reads of a token stored whole lie in one line.
  alignas(16) std::array<char, kTokenMax + 1> token_chars{};
  std::string spelling{};              // with ways.keep_spelling: the token as written, never cut
};

// The 1-based index, in the part in hand, of the next character to deliver.
inline std::uint32_t next_column(const Scanner& scan) {
  return static_cast<std::uint32_t>(scan.cursor - scan.line_begin) + 1;
}

// Where the keys take the character delivered last to stand.
inline Position delivered_position(const Scanner& scan) {
  const std::uint32_t column = next_column(scan);
  return Position{scan.line_number, column > 1 ? scan.segment_base + column - 1u : 1};
}

// The line, or the part of a long one, in hand, without its line end.
std::string_view current_line(const Scanner& scan);

// Lets a stopped scanner deliver once more what it holds: the end of the
// source, or the character that ended the source's last word, so that the
// construct about to begin meets the end where its own rules report it.
inline void resume(Scanner& scan) { scan.ways.stopped = false; }

// Starts scanning the bytes of `source` from the first, with `block` (which
// must fit a line reader) as the buffer; nothing is read yet.
void start_scanning(Scanner& scan, io::ByteSource source, std::span<std::uint8_t> block);

// Delivers the next character into current_char.
void read_char(Scanner& scan);
// Makes the next read_char deliver current_char once more (one level only).
void unread_char(Scanner& scan);
// Reads past blanks and line ends and pushes back the first other character.
void skip_blanks(Scanner& scan);
// The two ways of scan_token: the plain one, and the one where any of the
// scanner's ways is taken.
void cut_token(Scanner& scan);
void scan_token_carefully(Scanner& scan);
// Cuts the next token out of the stream, past the comments before it but
// inside one. Inline: every token is cut through it, and one test tells its
// way.
inline void scan_token(Scanner& scan) {
  if (!plain_way(scan.ways)) [[unlikely]] return scan_token_carefully(scan);
  cut_token(scan);
}

// True when the line's first word is $MACRO, in any case: where a macro begins.
bool begins_macro(std::string_view line);

// Reads on to the first line after line `after` that begins a macro and
// stands before it as a scanner does before the first line of a source, the
// line count running on; false when the source ends first. The current line
// counts too when its number is past `after`, whatever was read of it.
bool skip_to_macro_line(Scanner& scan, std::uint32_t after);

// The kind of a word by its kept characters: label, number, hex_number or word.
inline TokenKind word_kind(std::string_view word) {
  if (word.back() == ':') return TokenKind::label;
  const char first = word.front();
  if (first >= '0' && first <= '9') return TokenKind::number;
  if (first == kHexPrefix && word.find_first_not_of(kHexDigits, 1) == std::string_view::npos) return TokenKind::hex_number;
  return TokenKind::word;
}

// The kind of the current token. The scanner marks every word a word as it
// cuts it; what kind of word it is is worked out only where it is asked.
inline TokenKind token_kind(const Scanner& scan) {
  return scan.kind == TokenKind::word ? word_kind(scan.token) : scan.kind;
}

// True when the current token holds the character `c`. The token stands at
// the start of its buffer, which has room for 16 bytes whatever the token:
// one of up to 16 characters is looked through at once, with no call and no
// branch on its length.
inline bool token_has(const Scanner& scan, char c) {
#if QUORC_SSE2
  constexpr std::size_t kAtOnce = 16;
  static_assert(sizeof scan.token_chars >= kAtOnce);
  if (const std::size_t size = scan.token.size(); size <= kAtOnce) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.token_chars.data()));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8(c))));
    return (found & ((1u << size) - 1u)) != 0;
  }
#endif
  return scan.token.find(c) != std::string_view::npos;
}

// True when the current token is exactly `text`. Inline: it is asked of
// nearly every token, often more than once.
inline bool token_is(const Scanner& scan, std::string_view text) { return same_name(scan.token, text); }

// With a "{" just cut, outside a comment: skips that comment and any that
// follow it, up to the next token that is none.
void skip_comments(Scanner& scan);

// The next token with brace comments (which nest) skipped: the scanner
// skips them where it cuts the "{", so that no other token is asked whether
// it opens one. A stopped scanner leaves the token as it is: a "{" there is
// no comment.
inline void next_token(Scanner& scan) { scan_token(scan); }

}  // namespace quorc
