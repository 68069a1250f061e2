// The statements of a record's code rebuilt as a tree: WHILE and IF blocks
// recognised from the shapes of their jumps, the other statements from the
// instruction that ends them, and the addresses GOTO and CALL need labels at.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dis/recover_expr.hpp"

namespace quorc::dis {

enum class StatementKind : std::uint8_t { plain, loop, branch };

struct Block;

struct Statement {
  std::size_t address = 0;  // where its code begins
  StatementKind kind = StatementKind::plain;
  // A plain statement with its ";", a block's condition: the characters
  // from `text_from` up to `text_to` of the code's texts.
  std::size_t text_from = 0;
  std::size_t text_to = 0;
  std::unique_ptr<Block> block;  // a loop's or branch's bodies; kept apart, as most statements are plain
};

// The bodies of a WHILE or IF.
struct Block {
  std::vector<Statement> body;       // the loop's body or the THEN branch
  std::size_t body_end = 0;          // the address after the body's last statement
  bool has_else = false;
  std::vector<Statement> else_body;
  std::size_t else_end = 0;
};

struct RecoveredCode {
  std::vector<Statement> statements;  // END_MACRO the last of them unless a fault came first
  std::string texts;                  // the statements' texts, one after another, as they were written
  std::set<std::size_t> labels;       // the addresses GOTO and CALL go to
  std::optional<CodeFault> fault;     // the first place that cannot be written as source
};

// The text of a statement of the code.
std::string_view statement_text(const RecoveredCode& code, const Statement& statement);

// What the recovery of one record keeps for the next: the storage of the
// instructions, of the values computed, of the places between statements
// and of the statements, and the literals of the real constants met.
struct RecoveryStore {
  std::vector<mac::Instruction> instructions;
  ValueStack values;
  std::vector<bool> boundaries;
  RecoveredCode code;
  RealLiterals reals;
  KeyLiterals keys;
};

// The statements of a code block, prefix included in `code`; they stand in
// the store until the next record's.
const RecoveredCode& recover_code(std::span<const std::uint8_t> code, const VariableCounts& vars, RecoveryStore& store);

}  // namespace quorc::dis
