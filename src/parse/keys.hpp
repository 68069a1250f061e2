// Key names, read straight from the source characters: `<F1>`, `<CTRLHOME>`
// or a single character, with an optional SHFT, CTRL or ALT prefix.
#pragma once
#include <optional>
#include <string_view>

#include "lang/keys.hpp"

namespace quorc {

struct Parser;

// Reads one key name from the next source characters and answers its
// KeyCode; none when the name is unknown or the key lacks that combination.
std::optional<KeyCode> parse_key(Parser& p);

// The key argument of the key-binding statements, up to and including its
// ",": a key literal in angle brackets, or an integer expression.
void compile_key_argument(Parser& p);

}  // namespace quorc
