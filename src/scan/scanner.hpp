// The source as one stream of characters, cut into tokens on demand. Every
// line end arrives as one blank; a line's leading blanks never arrive. The
// scanner reads the source through its line reader and reports through the
// diagnostics, whose position it keeps at the current token.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "diag/diagnostics.hpp"
#include "io/buffered_file.hpp"
#include "io/file_hook.hpp"
#include "io/status.hpp"
#include "text/text.hpp"

namespace quorc {

inline constexpr std::size_t kTokenMax = 255;
inline constexpr std::size_t kStringTokenMax = 253;
inline constexpr char kEndOfSource = '\0';
inline constexpr char kFormFeed = '\x0c';

struct Scanner {
  Diagnostics& diag;
  const io::FileHook& hook;            // asked before every read of the source
  io::BufferedFile source{};           // the source file, open while it is read
  io::Status source_status = io::kOk;  // answer of the last source operation; once not 0, nothing more is read
  bool eof_is_error = false;           // on while a macro is compiled: the end where a token is needed is error 100
  // The current source line, without its line end. The byte just past it is
  // always readable and ends a word (its line end, or a NUL), so walks along
  // the line stop there without counting.
  std::string_view line{""};
  std::string line_spill{};            // where a line not seen in place is collected
  std::uint32_t line_number = 0;       // lines requested so far
  std::uint32_t column = 1;            // 1-based index of the next character to deliver
  char current_char = kEndOfSource;    // the character delivered last; 0 at end of source
  bool new_line_flag = false;          // the last delivery was the blank of a line end
  bool pushed_back = false;            // the next read_char delivers current_char again
  // The current token, empty at end of source. It views token_chars (or
  // nothing), so a scanner is never copied: the copy would view the original.
  std::string_view token{};
  std::array<char, kTokenMax + 1> token_chars{};  // the characters of the token, as the scanner builds it
  bool keep_spelling = false;          // the next tokens are also kept as written
  std::string spelling{};              // with keep_spelling: the token as written, never cut
  // A source cut into pieces: while the blanks before a token are skipped
  // with stop_at_piece_end on, a line that would begin where is_piece_end
  // says a piece begins is not read. The source ends there instead, with
  // piece_end_reached on. A token's start turns stop_at_piece_end off; the
  // end of a comment turns it on again while piece_end_allowed is on.
  bool piece_end_allowed = false;
  bool stop_at_piece_end = false;
  bool piece_end_reached = false;
  std::uint64_t line_offset = 0;       // where the current line begins in the source
  std::function<bool(std::uint64_t offset)> is_piece_end{};
};

// Opens the source file with `block` as its buffer; nothing is read yet.
io::Status open_source(Scanner& scan, std::string_view name, std::span<std::uint8_t> block);
void close_source(Scanner& scan);

// Delivers the next character into current_char.
void read_char(Scanner& scan);
// Makes the next read_char deliver current_char once more (one level only).
void unread_char(Scanner& scan);
// Reads past blanks and line ends and pushes back the first other character.
void skip_blanks(Scanner& scan);
// Cuts the next token out of the stream; comments are not treated here.
void scan_token(Scanner& scan);

// True when the line just read, of which nothing but the blank of the line
// end before it was delivered and given back, begins a piece: the scanner
// is where a scanner starting on that piece is once it has read that line.
bool read_to_piece_start(const Scanner& scan);

// Ends the source before the current line, which begins a piece, as if that
// line had not been read.
void end_before_piece(Scanner& scan);

// True when the current token is exactly `text`. Inline: it is asked of
// nearly every token, often more than once.
inline bool token_is(const Scanner& scan, std::string_view text) { return same_name(scan.token, text); }

// With a "{" current on a scanner not stopped: skips that comment and any
// that follow it, up to the next token that is none.
void skip_comments(Scanner& scan);

// The next token with brace comments (which nest) skipped. Inline: every
// token is read through it, and most are no comment.
inline void next_token(Scanner& scan) {
  scan_token(scan);
  // A stopped scanner leaves the token as it is; never loop on it.
  if (token_is(scan, "{") && !scan.diag.abort_flag) skip_comments(scan);
}

}  // namespace quorc
