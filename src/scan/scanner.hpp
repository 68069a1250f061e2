// The source as one stream of characters, cut into tokens on demand. Every
// line end arrives as one blank; a line's leading blanks never arrive.
#pragma once
#include <cstdint>
#include <string>

namespace quorc {

struct Run;

inline constexpr std::size_t kTokenMax = 255;
inline constexpr std::size_t kStringTokenMax = 253;
inline constexpr char kEndOfSource = '\0';
inline constexpr char kFormFeed = '\x0c';

struct Scanner {
  std::string line_text;            // the current source line, without its line end
  std::uint32_t line_number = 0;    // lines requested so far
  std::uint32_t column = 1;         // 1-based index of the next character to deliver
  char current_char = kEndOfSource; // the character delivered last; 0 at end of source
  bool new_line_flag = false;       // the last delivery was the blank of a line end
  bool pushed_back = false;         // the next read_char delivers current_char again
  std::string token;                // the current token; empty at end of source
  bool keep_spelling = false;       // the next tokens are also kept as written
  std::string spelling;             // with keep_spelling: the token as written, never cut
};

// Delivers the next character into current_char.
void read_char(Run& run);
// Makes the next read_char deliver current_char once more (one level only).
void unread_char(Run& run);
// Reads past blanks and line ends and pushes back the first other character.
void skip_blanks(Run& run);
// Cuts the next token out of the stream; comments are not treated here.
void scan_token(Run& run);
// The next token with brace comments (which nest) skipped.
void next_token(Run& run);

// True when the current token is exactly `text`.
bool token_is(const Run& run, std::string_view text);

}  // namespace quorc
