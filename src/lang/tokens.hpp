// How the source is cut into tokens: the characters that are a token on
// their own, those that end a word, and the two that double. The scanner
// builds its character classes from these, and a tool writing source text
// checks with them that a name reads back as one token.
#pragma once
#include <string_view>

namespace quorc {

inline constexpr std::string_view kSingleCharTokens = "()*+,-/;=[]{}";
// `=` and `:` do not end a word, so `X:=5` is one word.
inline constexpr std::string_view kWordEnders = "()*+,-/;[]{}";
inline constexpr std::string_view kDoublingChars = "+-";  // "++" and "--"
inline constexpr std::string_view kBlankChars = " \t";    // a line end arrives as a blank

// The two directives of a source's top level.
inline constexpr std::string_view kMacroDirective = "$MACRO";
inline constexpr std::string_view kMacroFileDirective = "$MACRO_FILE";

}  // namespace quorc
