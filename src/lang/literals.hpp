// How literals are written. A string stands between quotes, a doubled quote
// standing for one, and `|` introduces an escape (`||`, or `|` and a decimal
// code). A hexadecimal integer is `$` and capital hexadecimal digits.
#pragma once
#include <string_view>

namespace quorc {

inline constexpr char kStringQuote = '\'';
inline constexpr char kStringEscape = '|';
inline constexpr char kHexPrefix = '$';
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

}  // namespace quorc
