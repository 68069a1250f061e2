// WHILE, IF, ELSE and END: conditional and unconditional jumps whose targets
// are filled in when the block ends.
#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "lang/tokens.hpp"
#include "parse/explain.hpp"
#include "parse/lint.hpp"
#include "parse/expression.hpp"
#include "parse/parser.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

NestEntry& top_block(Parser& p) { return p.macro.nest_stack[p.macro.nest_depth]; }

// A jump's target before it is known: patched when the block ends.
constexpr std::array<std::uint8_t, 2> kJumpToPatch = word_bytes(0);

// statements-of-block = { statement }, up to the block-end that closes the block;
// blocks are not parsed by recursion but kept open on the nesting stack.
// block-opening = ( "WHILE" expression "DO" | "IF" expression "THEN" )
// Opens a block: the condition up to its keyword, then the jump taken when
// it is false, its target still to come.
void open_block(Parser& p, BlockKind kind, std::string_view keyword) {
  MacroParse& state = p.macro;
  if (state.nest_depth >= kMaxNesting) fail(p.diag, Error::nested_too_deeply);
  ++state.nest_depth;
  NestEntry& entry = top_block(p);
  entry.kind = kind;
  entry.loop_start = code_position(p.code);
  entry.opened = token_span(p.diag);
  entry.has_statement = false;
  next_token(p.scan);
  if (const TypeCode found = compile_expression(p, keyword); found != TypeCode::integer) {
    fail(p.diag, Error::type_mismatch, {}, explain_condition_type(p, kind == BlockKind::while_block ? keyword::while_loop : keyword::if_block, found));
  }
  emit_op_with(p.code, Op::jump_if_false, kJumpToPatch);
  entry.patch_at = static_cast<std::uint16_t>(code_position(p.code) - kJumpToPatch.size());
}

// The end of the open block's jump target: the current position.
void patch_block(Parser& p) { patch_word(p.code, top_block(p).patch_at, code_position(p.code)); }

void close_block(Parser& p) { --p.macro.nest_depth; }

// The THEN branch ends: jump over the else branch, which starts here.
void start_else_branch(Parser& p) {
  check_block_body(p, top_block(p), "IF branch");
  top_block(p).has_statement = false;
  emit_op_with(p.code, Op::jump, kJumpToPatch);
  patch_block(p);
  NestEntry& entry = top_block(p);
  entry.kind = BlockKind::else_block;
  entry.opened = token_span(p.diag);
  entry.patch_at = static_cast<std::uint16_t>(code_position(p.code) - kJumpToPatch.size());
}

// while-end = "END" ";"
// END of a WHILE: the jump back to the condition, then the exit target.
void end_while(Parser& p) {
  check_block_body(p, top_block(p), "WHILE block");
  emit_op_with(p.code, Op::jump, word_bytes(top_block(p).loop_start));
  patch_block(p);
  expect_semicolon(p);
  close_block(p);
}

// if-end = "END" ";" | "END" "ELSE"
// END of an IF: either the block ends here, or an else branch follows.
void end_if(Parser& p) {
  const Span end = token_span(p.diag);
  next_token(p.scan);
  if (token_is(p.scan, ";")) {
    check_block_body(p, top_block(p), "IF block", end);
    patch_block(p);
    close_block(p);
  } else if (token_is(p.scan, keyword::else_branch)) {
    start_else_branch(p);
  } else {
    fail(p.diag, Error::semicolon);
  }
}

// else-end = "END" ";"
void end_else(Parser& p) {
  check_block_body(p, top_block(p), "ELSE branch");
  patch_block(p);
  expect_semicolon(p);
  close_block(p);
}

}  // namespace

// while = "WHILE" expression "DO" statements-of-block while-end
void compile_while(Parser& p) { open_block(p, BlockKind::while_block, keyword::loop_do); }

// if = "IF" expression "THEN" statements-of-block ( if-end | "END" "ELSE" statements-of-block else-end )
void compile_if(Parser& p) { open_block(p, BlockKind::if_block, keyword::then); }

// block-end = while-end | if-end | else-end
void compile_end(Parser& p) {
  if (p.macro.nest_depth == 0) fail_syntax_error(p);
  switch (top_block(p).kind) {
    case BlockKind::while_block: end_while(p); break;
    case BlockKind::if_block: end_if(p); break;
    case BlockKind::else_block: end_else(p); break;
  }
}

// else = "ELSE", inside an IF block
void compile_else(Parser& p) {
  if (p.macro.nest_depth == 0 || top_block(p).kind != BlockKind::if_block) fail_syntax_error(p);
  start_else_branch(p);
}

}  // namespace quorc
