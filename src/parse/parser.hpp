// What every parsing routine works on: the scanner for its tokens, the code
// it emits, the diagnostics it reports to, the -D watch, and the state of
// the macro in hand. Each routine compiles one construct, entered with its
// first token current, and leaves the construct's last token current.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <optional>
#include <utility>
#include <vector>

#include "codegen/code.hpp"
#include "codegen/emit.hpp"
#include "diag/diagnostics.hpp"
#include "lang/keys.hpp"
#include "lang/limits.hpp"
#include "lang/types.hpp"
#include "parse/debug_watch.hpp"
#include "parse/statement_observer.hpp"
#include "scan/scanner.hpp"

namespace quorc {

// Levels of "(" an expression may open, parentheses and function-call
// argument lists together; each level costs a few stack frames.
inline constexpr std::uint16_t kMaxExpressionNesting = 200;

enum class BlockKind : std::uint8_t { while_block = 0, if_block = 1, else_block = 3 };

// An open WHILE, IF or ELSE block.
struct NestEntry {
  BlockKind kind = BlockKind::while_block;
  std::uint16_t loop_start = 0;  // where a WHILE's condition begins
  std::uint16_t patch_at = 0;    // the jump target to fill in when the block ends
  Span opened{};                 // its WHILE, IF or ELSE, for the diagnostics
  bool has_statement = false;    // a statement stands in it (or in its branch), for the warnings
};

// A function or command whose arguments are being compiled, kept only for
// the diagnostics stream: which argument is in hand, at which level of "(".
struct CallContext {
  std::string_view name;
  const ArgList* args = nullptr;  // the call's row's
  std::uint8_t index = 0;
  std::uint16_t level = 0;
};

// What the parsing of one macro keeps; it begins with the macro and dies with it.
struct MacroParse {
  bool watched = false;                                 // the -D watch looks at this macro
  bool end_macro_seen = false;                          // the statement loop met END_MACRO
  std::uint16_t nest_depth = 0;                         // blocks open; entries 1 to nest_depth
  std::array<NestEntry, kMaxNesting + 1> nest_stack{};  // entry 0 unused
  std::uint16_t expression_nesting = 0;                 // levels of "(" open around the current operand
  // Kept for the diagnostics stream only, when it is on:
  Span start{};                        // the macro's $MACRO
  Position statement_start{};          // the first token of the statement in hand
  std::vector<CallContext> calls{};    // the calls whose arguments are open, innermost last
  std::vector<Span> parens{};          // the "(" of the parenthesised operands open, innermost last
  // Kept for the warnings only, when they are on:
  std::vector<std::uint8_t> variable_uses{};  // for each declaration: read, set
  std::vector<Span> declarations{};           // for each declaration: its name
  std::vector<std::pair<std::uint16_t, Span>> label_definitions{};  // label numbers and where they stand
  std::optional<Span> after_jump{};           // the GOTO or RET just compiled
  std::vector<std::pair<KeyCode, Span>> bound_keys{};  // keys bound by the statements so far
};

// Makes the state ready for a new macro beginning at `start`. The open
// blocks' entries are set as each block opens; the lists keep their room
// from macro to macro.
inline void start_macro_parse(MacroParse& state, Span start) {
  state.watched = false;
  state.end_macro_seen = false;
  state.nest_depth = 0;
  state.expression_nesting = 0;
  state.start = start;
  state.statement_start = {};
  state.calls.clear();
  state.parens.clear();
  state.variable_uses.clear();
  state.declarations.clear();
  state.label_definitions.clear();
  state.after_jump.reset();
  state.bound_keys.clear();
}

struct Parser {
  Scanner& scan;
  MacroCode& code;
  Diagnostics& diag;
  const DebugWatch& watch;
  MacroParse macro{};
  StatementObserver on_statement{};  // told of each statement before it compiles, when set
};

// Error 200 once the watched macro's code reaches the -D address. Inline:
// it is asked before every statement and every operator.
inline void check_debug_pc(Parser& p) {
  if (p.macro.watched && code_position(p.code) >= p.watch.pc) fail(p.diag, Error::runtime_error_found);
}

// Error 1, quoting the current token.
[[noreturn]] void fail_syntax_error(Parser& p);
// Reads the next token; error 7 unless it is "(".
void expect_lparen(Parser& p);
// Reads the next token; error 4 unless it is ";".
void expect_semicolon(Parser& p);

}  // namespace quorc
