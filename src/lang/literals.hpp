// How a string literal is written: between quotes, a doubled quote standing
// for one, and `|` introducing an escape (`||`, or `|` and a decimal code).
#pragma once

namespace quorc {

inline constexpr char kStringQuote = '\'';
inline constexpr char kStringEscape = '|';

}  // namespace quorc
