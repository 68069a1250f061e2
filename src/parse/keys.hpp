// Key names as the scanner hands them out (`F1`, `CTRLHOME` or a single
// character, with an optional SHFT, CTRL or ALT prefix), looked up in the
// key table; and the key argument of the key-binding statements.
#pragma once
#include <optional>
#include <string>

#include "lang/keys.hpp"

namespace quorc {

struct Parser;

// The KeyCode of a key name as written; none when the name is unknown or
// the key lacks that combination.
std::optional<KeyCode> look_up_key(std::string name);

// The key argument of the key-binding statements, up to and including its
// ",": a key literal in angle brackets, or an integer expression.
void compile_key_argument(Parser& p);

}  // namespace quorc
