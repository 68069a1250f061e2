// How the source is cut into tokens: the characters that are a token on
// their own, those that end a word, and the two that double. The scanner
// builds its character classes from these, and a tool writing source text
// checks with them that a name reads back as one token.
#pragma once
#include <array>
#include <string_view>

namespace quorc {

inline constexpr std::string_view kSingleCharTokens = "()*+,-/;=[]{}";
// `=` and `:` do not end a word, so `X:=5` is one word.
inline constexpr std::string_view kWordEnders = "()*+,-/;[]{}";
inline constexpr std::string_view kDoublingChars = "+-";  // "++" and "--"
inline constexpr std::string_view kBlankChars = " \t";    // a line end arrives as a blank
// A comment stands in braces, which nest.
inline constexpr std::string_view kCommentOpen = "{";
inline constexpr std::string_view kCommentClose = "}";

// The two directives of a source's top level.
inline constexpr std::string_view kMacroDirective = "$MACRO";
inline constexpr std::string_view kMacroFileDirective = "$MACRO_FILE";

// The words of the statements and of a macro's header, as the compiler reads
// them and a recovered source writes them. The statements that compile to
// one fixed opcode lend it their word as its name in a listing.
namespace keyword {
inline constexpr std::string_view end_macro = "END_MACRO";
inline constexpr std::string_view call = "CALL";
inline constexpr std::string_view go_to = "GOTO";
inline constexpr std::string_view def_str = "DEF_STR";
inline constexpr std::string_view def_int = "DEF_INT";
inline constexpr std::string_view def_real = "DEF_REAL";
inline constexpr std::string_view def_char = "DEF_CHAR";
inline constexpr std::string_view while_loop = "WHILE";
inline constexpr std::string_view loop_do = "DO";
inline constexpr std::string_view if_block = "IF";
inline constexpr std::string_view then = "THEN";
inline constexpr std::string_view else_branch = "ELSE";
inline constexpr std::string_view end = "END";
inline constexpr std::string_view key_in = "KEY_IN";
inline constexpr std::string_view macro_to_key = "MACRO_TO_KEY";
inline constexpr std::string_view cmd_to_key = "CMD_TO_KEY";
inline constexpr std::string_view unassign_key = "UNASSIGN_KEY";
inline constexpr std::string_view increment = "++";
inline constexpr std::string_view decrement = "--";
inline constexpr std::string_view assign = ":=";
inline constexpr std::string_view segment = "SEG";
inline constexpr std::string_view offset = "OFS";
inline constexpr std::string_view to = "TO";
inline constexpr std::string_view from = "FROM";

// The words that begin a statement of their own, which a command, a system
// variable or a variable of the same name never does.
inline constexpr std::array statement_words = {
    end_macro, call,     go_to,       def_str, def_int, def_real,     def_char,   while_loop,
    if_block,  end,      else_branch, key_in,  macro_to_key, cmd_to_key, unassign_key,
};
}  // namespace keyword

}  // namespace quorc
