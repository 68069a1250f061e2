// The statements of a record's code rebuilt as the lines of a source: WHILE
// and IF blocks recognised from the shapes of their jumps, the other
// statements from the instruction that ends them, and the addresses GOTO
// and CALL need labels at. The lines are written as the walk meets them,
// indented, each in its place; only the labels are left to put in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dis/recover_expr.hpp"

namespace quorc::dis {

// A place where a label may stand: before a statement, or at the end of a
// block's body that code follows. A label goes at the first place of its
// address, indented by `depth` levels.
struct LabelPlace {
  std::size_t address = 0;
  std::size_t at = 0;  // where in the lines it stands
  std::size_t depth = 0;
};

struct RecoveredCode {
  // The lines of the statements as the source writes them, each ended by CR
  // LF, the macro's statements one level in, END_MACRO last at the level of
  // $MACRO unless a fault came first; after a fault, those before the
  // statement or outermost block it stopped in.
  std::string texts;
  std::vector<LabelPlace> places;  // in the order of the lines
  std::set<std::size_t> labels;    // the addresses GOTO and CALL go to
  std::optional<CodeFault> fault;  // the first place that cannot be written as source
};

// Indentation: two blanks a level.
void indent(std::string& out, std::size_t depth);

// What the recovery of one record keeps for the next: the storage of the
// instructions, of the values computed, of the places between statements
// and of the lines, and the literals of the real constants and keys met.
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
