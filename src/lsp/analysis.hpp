// What the language server knows of a source without compiling it: its
// tokens as the editor sees them (words, labels, strings, keys, comments),
// the macros with their headers, variables, labels and blocks. It reads the
// text as the compiler's scanner cuts it, but it never fails: a half-typed
// source is still cut into tokens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/types.hpp"

namespace quorc::lsp {

enum class TokenKind : std::uint8_t { word, label, string, key, comment, punct };

struct Token {
  TokenKind kind = TokenKind::word;
  std::size_t offset = 0;  // its first byte in the text
  std::size_t length = 0;  // its bytes (a label without its ':')
  std::string name;        // a word, label or key upper-cased (a key without its brackets)
};

// A name a macro declares: a variable (DEF_STR, DEF_INT, ...) or a label.
struct Symbol {
  std::string name;
  std::size_t token = 0;  // the index of the declaring token
  std::optional<TypeCode> type{};  // a variable's type; none for a label
};

// A stretch of tokens, [first, last], such as a block or a macro.
struct TokenSpan {
  std::size_t first = 0;
  std::size_t last = 0;
};

struct Macro {
  std::string name;
  std::size_t header = 0;        // the $MACRO token
  std::size_t header_end = 0;    // the ';' after the header, or the last token of the header
  std::size_t last = 0;          // END_MACRO, or the last token before the next macro
  std::string key;               // the key after TO, as written (<ALTT>), if any
  std::vector<Symbol> variables;
  std::vector<Symbol> labels;
  std::vector<TokenSpan> blocks;  // WHILE and IF up to their END
};

struct Analysis {
  std::vector<Token> tokens;
  std::vector<Macro> macros;
};

Analysis analyse(std::string_view text);

// The token that covers the byte offset or ends right at it (the word being
// typed), if any.
std::optional<std::size_t> token_at(const Analysis& analysis, std::size_t offset);
// The macro whose tokens hold the token, if any.
const Macro* macro_of(const Analysis& analysis, std::size_t token);

// The macro that holds the byte offset (between its tokens too), if any.
const Macro* macro_at(const Analysis& analysis, std::size_t offset);

// The declaration of the name in the macro: a variable or a label.
const Symbol* find_symbol(const Macro& macro, std::string_view name);

}  // namespace quorc::lsp
