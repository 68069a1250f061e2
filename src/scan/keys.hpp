// Keys as a source writes them, read character by character, for they are
// no tokens: `<` a name `>` or a single character, which may be a blank or
// a comma. The scanner hands out the name as written; the parser looks it up.
#pragma once
#include <optional>
#include <string>

#include "scan/scanner.hpp"

namespace quorc {

// key = "<" name ">" | character
// The name ends at ">" or at the end of its line; its first 20 characters
// are kept. Reads the key that begins with the next character.
std::string scan_key(Scanner& scan);

// The key of a macro's TO option: blanks, then a key.
std::string scan_key_after_blanks(Scanner& scan);

// Skips blanks; true when the next character, which is not read, opens a
// key in angle brackets.
bool key_literal_follows(Scanner& scan);

// key-list-item = key | ")"
// The next key of a KEY_IN list after its "(": none at the ")" that closes
// the list. A line end inside the list is dropped, any other character is
// (or begins) a key.
std::optional<std::string> scan_key_list_item(Scanner& scan);

}  // namespace quorc
