// Expressions rebuilt from postfix code: each instruction that yields a
// value pushes it, each operator and function takes its operands from the
// top, so the stack holds the source text of every value not used yet.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dis/recover_text.hpp"
#include "lang/real.hpp"
#include "lang/types.hpp"
#include "mac/instructions.hpp"
#include "mac/record.hpp"

namespace quorc::dis {

// What a value computed by code is, but for its text.
struct ValueForm {
  TypeCode type = TypeCode::integer;
  bool compound = false;     // an operator is its last operation
  std::size_t address = 0;   // where its code begins
  std::optional<Op> constant_form;  // the opcode of a lone integer constant
  std::uint32_t constant = 0;       // its value
  bool is_variable = false;         // a lone variable read
  std::optional<Real6> real_constant;  // a lone real literal's value
};

// A value computed by code that no statement has used yet.
struct Value : ValueForm {
  std::string text;  // as an operand: in parentheses when `compound` and on the right
};

// The values not used yet, as a stack. A value taken off keeps its text's
// storage for one pushed later, so that the recovery of a long file makes
// text storage only while its values outgrow all before them; `scratch` is
// where a value's text is made from those it takes the place of. Its calls
// are those of a vector that the recovery uses.
struct ValueStack {
  std::vector<Value> slots;  // the values, then from `count` on those taken off
  std::size_t count = 0;
  std::string scratch;

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  Value& front() { return slots.front(); }
  Value& back() { return slots[count - 1]; }
  Value& emplace_back();  // as made by default, but for its text's storage
  void pop_back() { --count; }
  void resize(std::size_t smaller) { count = smaller; }
  void clear() { count = 0; }
  std::span<Value> values() { return std::span(slots).first(count); }
};

// Why the code cannot be written as source, and where.
struct CodeFault {
  std::size_t address = 0;
  std::string why;
};

// Sets the fault unless an earlier one is set.
void set_fault(std::optional<CodeFault>& fault, std::size_t address, std::string why);
// The same for a fixed text, made into a string only when it is kept: a
// string made at every call would weigh on the callers, which are the
// hottest code of the recovery.
void set_fault(std::optional<CodeFault>& fault, std::size_t address, const char* why);

// The variable counts of a record, by type, to check slots against.
struct VariableCounts {
  std::array<std::uint8_t, mac::kVariableCountTypes.size()> counts{};
};

// The literals of the real constants recovered so far, by a hash of their
// bytes, one for each hash: a file tends to use a few constants again and
// again, and each literal takes a search to work out.
struct RealLiterals {
  struct Known {
    RealWord value = kNoRealWord;  // none yet
    std::size_t length = 0;
    std::array<char, kShortestLiteralRoom> text{};
  };
  std::array<Known, 256> known;
};

// How many variables of `type` the record declares.
std::size_t declared(const VariableCounts& vars, TypeCode type);

// Appends the name of a variable that must be declared; "?" and a fault
// when it is not.
void append_variable(std::string& out, const VariableCounts& vars, TypeCode type, std::size_t slot, std::size_t address,
                     std::optional<CodeFault>& fault);

// Applies an instruction that computes a value (an operand, an operator, a
// function) to the stack; false when it is none of these, with the stack as
// it was. A fault is set when the value cannot be written.
bool apply_value_instruction(const mac::Instruction& ins, const VariableCounts& vars, RealLiterals& reals,
                             ValueStack& stack, std::optional<CodeFault>& fault);

// Appends the text of a value as the argument of a function, a command or a
// statement whose argument has the type `arg`; "?" and a fault when the
// value does not fit.
void append_argument(std::string& out, const Value& value, ArgType arg, const VariableCounts& vars,
                     std::optional<CodeFault>& fault);

// Appends the text of the key argument of a key-binding statement: a key
// literal for the two-byte constant of a named key, else an integer
// expression; "?" and a fault when it is neither.
void append_key_argument(std::string& out, const Value& value, KeyLiterals& keys, std::optional<CodeFault>& fault);

// The last `count` values on the stack, in the order they were pushed, for
// the caller to use and then take off; a fault when fewer are there.
std::optional<std::span<Value>> top_values(ValueStack& stack, std::size_t count, std::size_t address,
                                           std::optional<CodeFault>& fault);

}  // namespace quorc::dis
