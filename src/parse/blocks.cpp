// WHILE, IF, ELSE and END: conditional and unconditional jumps whose targets
// are filled in when the block ends.
#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "parse/parser.hpp"
#include "parse/expression.hpp"
#include "parse/statements.hpp"

namespace quorc {

namespace {

NestEntry& top_block(Run& run) { return run.statements.nest_stack[run.statements.nest_depth]; }

// Opens a block: the condition up to its keyword, then the jump taken when
// it is false, its target still to come.
void open_block(Run& run, BlockKind kind, std::string_view keyword) {
  StatementState& state = run.statements;
  if (state.nest_depth >= kMaxNesting) {
    report_error(run, Error::nested_too_deeply);
    return;
  }
  ++state.nest_depth;
  NestEntry& entry = top_block(run);
  entry.kind = kind;
  entry.loop_start = code_position(run.code);
  next_token(run.scan);
  if (compile_expression(run, keyword) != TypeCode::integer) report_error(run, Error::type_mismatch);
  emit_op(run.code, Op::jump_if_false);
  entry.patch_at = code_position(run.code);
  emit_word(run.code, 0);
}

// The end of the open block's jump target: the current position.
void patch_block(Run& run) { patch_word(run.code, top_block(run).patch_at, code_position(run.code)); }

void close_block(Run& run) { --run.statements.nest_depth; }

// The THEN branch ends: jump over the else branch, which starts here.
void start_else_branch(Run& run) {
  emit_op(run.code, Op::jump);
  emit_word(run.code, 0);
  patch_block(run);
  NestEntry& entry = top_block(run);
  entry.kind = BlockKind::else_block;
  entry.patch_at = static_cast<std::uint16_t>(code_position(run.code) - 2u);
}

// END of a WHILE: the jump back to the condition, then the exit target.
void end_while(Run& run) {
  emit_op(run.code, Op::jump);
  emit_word(run.code, top_block(run).loop_start);
  patch_block(run);
  expect_semicolon(run);
  close_block(run);
}

// END of an IF: either the block ends here, or an else branch follows.
void end_if(Run& run) {
  next_token(run.scan);
  if (token_is(run.scan, ";")) {
    patch_block(run);
    close_block(run);
  } else if (token_is(run.scan, "ELSE")) {
    start_else_branch(run);
  } else {
    report_error(run, Error::semicolon);
  }
}

void end_else(Run& run) {
  patch_block(run);
  expect_semicolon(run);
  close_block(run);
}

}  // namespace

void compile_while(Run& run) { open_block(run, BlockKind::while_block, "DO"); }

void compile_if(Run& run) { open_block(run, BlockKind::if_block, "THEN"); }

void compile_end(Run& run) {
  if (run.statements.nest_depth == 0) {
    report_error(run, Error::syntax, run.scan.token);
    return;
  }
  switch (top_block(run).kind) {
    case BlockKind::while_block: end_while(run); break;
    case BlockKind::if_block: end_if(run); break;
    case BlockKind::else_block: end_else(run); break;
  }
}

void compile_else(Run& run) {
  if (run.statements.nest_depth == 0 || top_block(run).kind != BlockKind::if_block) {
    report_error(run, Error::syntax, run.scan.token);
    return;
  }
  start_else_branch(run);
}

}  // namespace quorc
