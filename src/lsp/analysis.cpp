/*
 * Turns a source text into tokens in one pass, then walks the tokens to find the macros. analyse
 * hands each $MACRO to read_header and then read_body; both take a token index and return the one
 * to go on from, so one index moves forward through the whole list. Symbols, blocks and macros
 * hold token indexes, not text offsets, so they mean something only beside the token list of the
 * same Analysis. The lookups at the end go from a byte offset to a token, from there to its macro,
 * and from a name to its declaration.
 */
#include "lsp/analysis.hpp"

#include <algorithm>

#include "lang/tokens.hpp"
#include "text/text.hpp"

namespace quorc::lsp {
namespace {

// The characters that end a word and stand as tokens of their own. '$' and '_' are not among them,
// so $MACRO and DEF_INT are each one word.
constexpr std::string_view kPunct = "()*+,-/;=[]<>:";

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// Whatever is no blank, punctuation, brace or quote belongs to a word, digits and bytes above 127
// included.
bool word_char(char c) {
  return !blank(c) && kPunct.find(c) == std::string_view::npos && c != '{' && c != '}' && c != '\'';
}

// Cuts the text into tokens: comments in braces (across lines), strings in
// quotes to the end of their line, keys in angle brackets, labels (a word
// and ':' not followed by '='), words and single punctuation characters.
std::vector<Token> cut_tokens(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (blank(c)) {
      ++at;
      continue;
    }
    const std::size_t begin = at;
    if (c == '{') {
      const std::size_t close = text.find('}', at + 1);
      // A comment without its '}' runs to the end of the text.
      at = close == std::string_view::npos ? text.size() : close + 1;
      tokens.push_back({TokenKind::comment, begin, at - begin, {}});
    } else if (c == '\'') {
      ++at;
      while (at < text.size() && text[at] != '\n' && text[at] != '\r') {
        if (text[at] == '\'') {
          // A doubled quote stands for a quote inside the string, so 'it''s' is one token of 7
          // bytes. A single one closes the string.
          if (at + 1 < text.size() && text[at + 1] == '\'') {
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        ++at;
      }
      tokens.push_back({TokenKind::string, begin, at - begin, {}});
    } else if (c == '<' && at + 1 < text.size() && word_char(text[at + 1])) {
      std::size_t end = at + 1;
      while (end < text.size() && word_char(text[end])) ++end;
      if (end < text.size() && text[end] == '>') ++end;
      at = end;
      std::string_view inside = text.substr(begin + 1, end - begin - 1);
      if (!inside.empty() && inside.back() == '>') inside.remove_suffix(1);
      tokens.push_back({TokenKind::key, begin, at - begin, upcased(inside)});
    } else if (word_char(c)) {
      while (at < text.size() && word_char(text[at])) ++at;
      // "L1:" gives a label of length 2, while "X:=1" gives the word X and then ':' and '='. A ':'
      // at the very end of the text makes a label too.
      const bool label = at < text.size() && text[at] == ':' && (at + 1 >= text.size() || text[at + 1] != '=');
      tokens.push_back({label ? TokenKind::label : TokenKind::word, begin, at - begin, upcased(text.substr(begin, at - begin))});
      // The ':' is passed over without a token of its own; the label kind already tells of it.
      if (label) ++at;
    } else {
      ++at;
      tokens.push_back({TokenKind::punct, begin, 1, std::string(1, c)});
    }
  }
  return tokens;
}

// Word names are stored upper-cased, so the name asked for must be upper-case.
bool is_word(const Token& token, std::string_view name) { return token.kind == TokenKind::word && token.name == name; }
bool is_punct(const Token& token, char c) { return token.kind == TokenKind::punct && token.name[0] == c; }

std::optional<TypeCode> declared_type(std::string_view word) {
  if (word == keyword::def_str) return TypeCode::string;
  if (word == keyword::def_int) return TypeCode::integer;
  if (word == keyword::def_real) return TypeCode::real;
  if (word == keyword::def_char) return TypeCode::character;
  return std::nullopt;
}

// The header: $MACRO name, then TO <key>, FROM mode and flags, up to ';'.
std::size_t read_header(const std::vector<Token>& tokens, std::size_t at, Macro& macro) {
  macro.header = at;
  ++at;
  // The name counts only when it follows $MACRO directly; otherwise it stays empty.
  if (at < tokens.size() && tokens[at].kind == TokenKind::word) macro.name = tokens[at++].name;
  for (; at < tokens.size(); ++at) {
    const Token& token = tokens[at];
    if (token.kind == TokenKind::comment) continue;
    if (is_punct(token, ';') || is_word(token, kMacroDirective)) break;
    // A key is taken only right after TO, and a later TO <key> replaces an earlier one.
    if (token.kind == TokenKind::key && at > 0 && is_word(tokens[at - 1], keyword::to)) macro.key = "<" + token.name + ">";
  }
  // A header that runs out of tokens leaves at one past the end, so the index is held to the last
  // token. The list has at least the $MACRO token here.
  macro.header_end = std::min(at, tokens.size() - 1);
  return at;
}

// The body: declarations, labels and blocks, up to END_MACRO or the next
// $MACRO.
std::size_t read_body(const std::vector<Token>& tokens, std::size_t at, Macro& macro) {
  // The WHILE and IF tokens still waiting for their END. An END closes the innermost, so inner
  // blocks are stored before outer ones; a block left open is not stored, and an END with nothing
  // open is passed over.
  std::vector<std::size_t> open;
  for (; at < tokens.size(); ++at) {
    const Token& token = tokens[at];
    if (is_word(token, kMacroDirective)) {
      macro.last = at - 1;
      // The $MACRO is not consumed, so that analyse starts the next macro on it.
      return at;
    }
    if (is_word(token, keyword::end_macro)) break;
    if (token.kind == TokenKind::label) {
      macro.labels.push_back({token.name, at, std::nullopt});
    } else if (is_word(token, keyword::while_loop) || is_word(token, keyword::if_block)) {
      open.push_back(at);
    } else if (is_word(token, keyword::end) && !open.empty()) {
      macro.blocks.push_back({open.back(), at});
      open.pop_back();
    } else if (const auto type = token.kind == TokenKind::word ? declared_type(token.name) : std::nullopt) {
      std::size_t name = at + 1;
      if (name < tokens.size() && is_punct(tokens[name], '(')) {
        // DEF_INT(A, B) declares two variables of the same type. The list ends at ')' or, while it
        // is still being typed, at ';'.
        for (++name; name < tokens.size() && !is_punct(tokens[name], ')') && !is_punct(tokens[name], ';'); ++name) {
          if (tokens[name].kind == TokenKind::word) macro.variables.push_back({tokens[name].name, name, type});
        }
        // Steps back one, as the loop's own ++at then lands on the token that ended the list.
        at = name - 1;
      }
    }
  }
  macro.last = std::min(at, tokens.size() - 1);
  // Past END_MACRO. When the tokens ran out this is beyond their count, which ends the loop in
  // analyse.
  return at + 1;
}

}  // namespace

Analysis analyse(std::string_view text) {
  Analysis analysis{cut_tokens(text), {}};
  const std::vector<Token>& tokens = analysis.tokens;
  for (std::size_t at = 0; at < tokens.size();) {
    if (!is_word(tokens[at], kMacroDirective)) {
      ++at;
      continue;
    }
    Macro macro;
    at = read_header(tokens, at, macro);
    at = read_body(tokens, at, macro);
    analysis.macros.push_back(std::move(macro));
  }
  return analysis;
}

std::optional<std::size_t> token_at(const Analysis& analysis, std::size_t offset) {
  const auto& tokens = analysis.tokens;
  // The first token that ends at or after the offset.
  const auto it = std::lower_bound(tokens.begin(), tokens.end(), offset,
                                   [](const Token& token, std::size_t at) { return token.offset + token.length < at; });
  // With blanks on both sides of the offset, the token found begins after it, and there is none to
  // give.
  if (it == tokens.end() || it->offset > offset) return std::nullopt;
  auto index = static_cast<std::size_t>(it - tokens.begin());
  // Where one token ends and the next begins, the next one is meant.
  if (index + 1 < tokens.size() && tokens[index + 1].offset == offset) ++index;
  return index;
}

const Macro* macro_of(const Analysis& analysis, std::size_t token) {
  for (const Macro& macro : analysis.macros) {
    // Both ends belong to the macro. The pointer leads into the analysis and holds as long as its
    // macro list is unchanged.
    if (token >= macro.header && token <= macro.last) return &macro;
  }
  return nullptr;
}

const Macro* macro_at(const Analysis& analysis, std::size_t offset) {
  const auto& tokens = analysis.tokens;
  const auto after = std::upper_bound(tokens.begin(), tokens.end(), offset,
                                      [](std::size_t at, const Token& token) { return at < token.offset; });
  // Before the first token there is no macro. Otherwise the last token that begins at or before
  // the offset decides, so the blanks after END_MACRO still count as that macro's, up to the next
  // token.
  if (after == tokens.begin()) return nullptr;
  return macro_of(analysis, static_cast<std::size_t>(after - tokens.begin()) - 1);
}

const Symbol* find_symbol(const Macro& macro, std::string_view name) {
  // Variables come before labels, and the first of two equal names wins. The name must be
  // upper-cased.
  for (const auto* list : {&macro.variables, &macro.labels}) {
    for (const Symbol& symbol : *list) {
      if (symbol.name == name) return &symbol;
    }
  }
  return nullptr;
}

}  // namespace quorc::lsp
