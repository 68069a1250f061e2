/*
 * Reads keys one character at a time through read_char, leaving the place and form of the last one
 * in key_span and key_bracketed beside the returned name.
 */
#include "scan/keys.hpp"

#include "lang/keys.hpp"

namespace quorc {

namespace {

// The characters up to '>' or the end of the line, the first 20 kept.
std::string scan_bracketed_name(Scanner& scan) {
  std::string name;
  for (;;) {
    read_char(scan);
    if (scan.current_char == '>' || scan.new_line_flag) return name;
    // Characters past the limit are still read, so the next read starts after the '>'.
    if (name.size() < kKeyNameMax) name += scan.current_char;
  }
}

}  // namespace

std::string scan_key(Scanner& scan) {
  read_char(scan);
  const Position start = delivered_position(scan);
  scan.key_span = Span{start, 1};
  scan.key_bracketed = scan.current_char == '<';
  if (!scan.key_bracketed) return std::string(1, scan.current_char);
  std::string name = scan_bracketed_name(scan);
  // A name cut off by its line's end keeps length 1, as the cursor is already on the next line.
  if (scan.line_number == start.line && !scan.new_line_flag) scan.key_span.length = next_column(scan) - start.column;
  return name;
}

std::string scan_key_after_blanks(Scanner& scan) {
  skip_blanks(scan);
  return scan_key(scan);
}

bool key_literal_follows(Scanner& scan) {
  skip_blanks(scan);
  read_char(scan);
  const bool literal = scan.current_char == '<';
  unread_char(scan);
  return literal;
}

std::optional<std::string> scan_key_list_item(Scanner& scan) {
  read_char(scan);
  if (scan.current_char == ')') return std::nullopt;
  // Pushed back, the character is read again by scan_key; a line end's blank is not, or it would
  // count as a key.
  if (!scan.new_line_flag) unread_char(scan);
  return scan_key(scan);
}

}  // namespace quorc
