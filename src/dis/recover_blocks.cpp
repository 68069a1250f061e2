#include "dis/recover_blocks.hpp"

#include <algorithm>
#include <limits>

#include "dis/listing.hpp"
#include "dis/recover_text.hpp"
#include "lang/limits.hpp"
#include "lang/opcodes.hpp"

namespace quorc::dis {

namespace {

constexpr std::size_t kNoIndex = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kEndMacroOpcodes = 3;  // END_MACRO compiles to three of them
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kIndentWidth = 2;  // blanks a level
constexpr std::string_view kStatementEnd = ";";

// What the walk over one record's instructions shares.
struct Walk {
  std::span<const mac::Instruction> all;
  const VariableCounts& vars;
  RealLiterals& reals;
  KeyLiterals& keys;
  RecoveredCode& out;
  std::vector<bool>& boundaries;     // by address: between statements, where a label may stand
  std::vector<std::size_t> gotos;    // addresses of the GOTO and CALL statements
  // The values not used yet. A block's bodies start with it empty, as the
  // condition is used first, and leave it so: they share it with the code
  // around them.
  ValueStack& stack;
  std::size_t depth = 0;   // of the blocks around the statements being read
  bool line_open = false;  // a statement's line is being written
};

// An address between statements.
void mark_boundary(Walk& walk, std::size_t address) {
  if (address < walk.boundaries.size()) walk.boundaries[address] = true;
}

// The walk's first fault.
void set_fault(Walk& walk, std::size_t address, std::string why) { set_fault(walk.out.fault, address, std::move(why)); }
void set_fault(Walk& walk, std::size_t address, const char* why) { set_fault(walk.out.fault, address, why); }

// The index of the instruction at `address`; none when no instruction starts there.
std::size_t index_at(const Walk& walk, std::size_t address) {
  const auto found = std::ranges::lower_bound(walk.all, address, {}, &mac::Instruction::address);
  if (found == walk.all.end() || found->address != address) return kNoIndex;
  return static_cast<std::size_t>(found - walk.all.begin());
}

// Whether the instruction is the fixed opcode `op`.
bool is_op(const mac::Instruction& ins, Op op) {
  return ins.kind == mac::InstructionKind::opcode && ins.opcode->op == op;
}

// Whether every conditional jump from `from` up to the address `end` stays
// inside, so that the span can be a block's body.
bool well_nested(const Walk& walk, std::size_t from, std::size_t end) {
  for (std::size_t i = from; i < walk.all.size() && walk.all[i].address < end; ++i) {
    if (is_op(walk.all[i], Op::jump_if_false) && (walk.all[i].value > end || walk.all[i].value <= walk.all[i].address)) return false;
  }
  return true;
}

// The most blocks open at once between `from` and the address `end`, each
// conditional jump opening one up to its target.
std::size_t block_nesting(const Walk& walk, std::size_t from, std::size_t end) {
  std::vector<std::size_t> open;
  std::size_t most = 0;
  for (std::size_t i = from; i < walk.all.size() && walk.all[i].address < end; ++i) {
    while (!open.empty() && open.back() <= walk.all[i].address) open.pop_back();
    if (is_op(walk.all[i], Op::jump_if_false)) open.push_back(walk.all[i].value);
    most = std::max(most, open.size());
  }
  return most;
}

std::size_t parse_region(Walk& walk, std::size_t from, std::size_t end, std::size_t depth);

// A place for a label at the end of the lines, at that depth.
void add_label_place(Walk& walk, std::size_t address, std::size_t depth) {
  walk.out.places.push_back({address, walk.out.texts.size(), depth});
}

// A line of a block, one level in from its blocks.
void add_block_line(Walk& walk, std::string_view text) {
  indent(walk.out.texts, walk.depth + 1);
  (walk.out.texts += text) += kLineEnd;
}

// A statement that begins where its first value does, on a line of its own
// after the place of a label; its text is the caller's to write at the end
// of the lines, and the line is ended by end_text.
std::string& add_plain(Walk& walk, std::size_t address) {
  add_label_place(walk, address, walk.depth);
  indent(walk.out.texts, walk.depth + 1);
  walk.line_open = true;
  return walk.out.texts;
}

// Ends the line of the last statement, if it is still being written.
void end_text(Walk& walk) {
  if (walk.line_open) walk.out.texts += kLineEnd;
  walk.line_open = false;
}

// The values a statement takes: exactly `count`, all that the stack holds.
// The statement takes them off the stack once it is written.
std::optional<std::span<Value>> statement_values(Walk& walk, ValueStack& stack, std::size_t count,
                                                 std::size_t address) {
  if (stack.size() > count) {
    set_fault(walk, stack.front().address, "a value that no statement uses");
    return std::nullopt;
  }
  return top_values(stack, count, address, walk.out.fault);
}

// The arguments of a command in parentheses; nothing for none.
void append_argument_list(std::string& text, Walk& walk, std::span<const Value> values, const ArgList& args) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += i == 0 ? "(" : ", ";
    append_argument(text, values[i], args.types[i], walk.vars, walk.out.fault);
  }
  if (!values.empty()) text += ')';
}

// An assignment to a variable: the store opcode names the variable's type.
void store_statement(Walk& walk, const mac::Instruction& ins, TypeCode variable, TypeCode value_type,
                     ValueStack& stack) {
  const std::optional<std::span<Value>> values = statement_values(walk, stack, 1, ins.address);
  if (!values) return;
  std::string& text = add_plain(walk, (*values)[0].address);
  append_variable(text, walk.vars, variable, ins.value, ins.address, walk.out.fault);
  text += ' ';
  text += keyword::assign;
  text += ' ';
  append_argument(text, (*values)[0], static_cast<ArgType>(value_type), walk.vars, walk.out.fault);
  text += ';';
  stack.clear();
}

// KEY_IN and its list of keys, which ends where its position word says.
void key_list_statement(Walk& walk, const mac::Instruction& ins) {
  if (ins.value != ins.address + ins.bytes.size()) {
    set_fault(walk, ins.address, "a KEY_IN position word not after its list");
    return;
  }
  std::string& text = add_plain(walk, ins.address);
  text += ins.opcode->name;
  text += '(';
  for (std::size_t i = 0; i + 1 < ins.text.size(); i += 2) {
    const std::optional<std::string>& key = key_literal(walk.keys, {ins.text[i], ins.text[i + 1]});
    if (!key) set_fault(walk, ins.address, "a key that no key name gives");
    text += key.value_or("?");
  }
  text += ");";
}

// MACRO_TO_KEY, CMD_TO_KEY and UNASSIGN_KEY: the key, what is bound, the mode.
void key_binding_statement(Walk& walk, const mac::Instruction& ins, ValueStack& stack) {
  const Op op = ins.opcode->op;
  const std::size_t count = op == Op::unassign_key ? 2 : 3;
  const std::optional<std::span<Value>> values = statement_values(walk, stack, count, ins.address);
  if (!values) return;
  std::string& text = add_plain(walk, values->front().address);
  text += ins.opcode->name;
  text += '(';
  append_key_argument(text, (*values)[0], walk.keys, walk.out.fault);
  if (op == Op::macro_to_key) {
    text += ", ";
    append_argument(text, (*values)[1], ArgType::string, walk.vars, walk.out.fault);
  } else if (op == Op::cmd_to_key) {
    const Value& number = (*values)[1];
    const CommandRow* command =
        number.constant_form == Op::byte_constant ? find_simple_command(static_cast<std::uint8_t>(number.constant)) : nullptr;
    if (command == nullptr) set_fault(walk, number.address, "CMD_TO_KEY without the number of a simple command");
    text += ", ";
    text += command != nullptr ? command->name : std::string_view("?");
  }
  text += ", ";
  append_argument(text, values->back(), ArgType::integer, walk.vars, walk.out.fault);
  text += ");";
  stack.clear();
}

// GOTO and CALL to a label named by the address.
void jump_statement(Walk& walk, const mac::Instruction& ins, ValueStack& stack) {
  if (!statement_values(walk, stack, 0, ins.address)) return;
  walk.out.labels.insert(ins.value);
  walk.gotos.push_back(ins.address);
  std::string& text = add_plain(walk, ins.address);
  text += ins.opcode->name;
  text += ' ';
  text += label_name(ins.value);
  text += ';';
}

// The fixed opcodes that end a statement; false for one that cannot.
bool opcode_statement(Walk& walk, const mac::Instruction& ins, ValueStack& stack) {
  switch (ins.opcode->op) {
    case Op::store_integer: store_statement(walk, ins, TypeCode::integer, TypeCode::integer, stack); return true;
    case Op::store_string: store_statement(walk, ins, TypeCode::string, TypeCode::string, stack); return true;
    case Op::store_real: store_statement(walk, ins, TypeCode::real, TypeCode::real, stack); return true;
    case Op::store_character: store_statement(walk, ins, TypeCode::character, TypeCode::string, stack); return true;
    case Op::increment:
    case Op::decrement: {
      if (!statement_values(walk, stack, 0, ins.address)) return true;
      std::string& text = add_plain(walk, ins.address);
      text += ins.opcode->name;
      text += ' ';
      append_variable(text, walk.vars, TypeCode::integer, ins.value, ins.address, walk.out.fault);
      text += ';';
      return true;
    }
    case Op::call:
    case Op::jump: jump_statement(walk, ins, stack); return true;
    case Op::key_list:
      if (statement_values(walk, stack, 0, ins.address)) key_list_statement(walk, ins);
      return true;
    case Op::macro_to_key:
    case Op::cmd_to_key:
    case Op::unassign_key: key_binding_statement(walk, ins, stack); return true;
    // These end no statement of their own.
    case Op::end_of_code:
    case Op::read_integer:
    case Op::read_string:
    case Op::end_macro:
    case Op::jump_if_false:
    case Op::read_real:
    case Op::read_character:
    case Op::editor_command:
    case Op::byte_constant:
    case Op::word_constant:
    case Op::dword_constant:
    case Op::string_constant:
    case Op::page_f0:
    case Op::page_f1:
    case Op::page_f2:
    case Op::page_f3:
    case Op::page_f6:
    case Op::segment:
    case Op::offset: break;
  }
  return false;
}

// An editor command, a system-variable assignment, or a fixed opcode that
// ends a statement.
void statement_at(Walk& walk, const mac::Instruction& ins, ValueStack& stack) {
  using enum mac::InstructionKind;
  if (ins.kind == simple_command) {
    if (statement_values(walk, stack, 0, ins.address)) (add_plain(walk, ins.address) += ins.command->name) += ';';
  } else if (ins.kind == command) {
    const std::optional<std::span<Value>> values = statement_values(walk, stack, ins.command->args.count, ins.address);
    if (!values) return;
    std::string& text = add_plain(walk, values->empty() ? ins.address : values->front().address);
    text += ins.command->name;
    append_argument_list(text, walk, *values, ins.command->args);
    text += ';';
    stack.clear();
  } else if (ins.kind == sysvar_write) {
    const std::optional<std::span<Value>> values = statement_values(walk, stack, 1, ins.address);
    if (!values) return;
    std::string& text = add_plain(walk, (*values)[0].address);
    text += ins.sysvar->name;
    text += ' ';
    text += keyword::assign;
    text += ' ';
    append_argument(text, (*values)[0], static_cast<ArgType>(ins.sysvar->type), walk.vars, walk.out.fault);
    text += ';';
    stack.clear();
  } else if (ins.kind == undecodable) {
    set_fault(walk, ins.address, undecodable_text(ins));
  } else if (ins.kind != opcode || !opcode_statement(walk, ins, stack)) {
    set_fault(walk, ins.address, std::string(ins.kind == opcode ? ins.opcode->name : "an instruction") + " where no statement can have it");
  }
}

// The shape of a WHILE or IF block and where its bodies end.
struct BlockShape {
  bool loop = false;
  std::size_t body_end = 0;  // the address after the body's last statement
  bool has_else = false;
  std::size_t else_end = 0;
};

// The shape of the block whose conditional jump at index `at` goes to the
// instruction `target_index`, decided by the jump just before that target:
// back to the condition at `start` for a WHILE, forward past an else branch
// for an IF with ELSE, neither for a plain IF (whose body then ends in the
// GOTO that jump is). An else branch is taken only where the blocks inside
// it stay within the nesting limit. Sets the block's shape and bodies' ends;
// answers the index after the block.
std::size_t choose_shape(const Walk& walk, std::size_t at, std::size_t target_index, std::size_t end, std::size_t depth,
                         std::size_t start, BlockShape& block) {
  block.body_end = walk.all[at].value;
  const mac::Instruction* last = target_index > at + 1 ? &walk.all[target_index - 1] : nullptr;
  if (last == nullptr || !is_op(*last, Op::jump) || !well_nested(walk, at + 1, last->address)) return target_index;
  const std::size_t over = last->value;
  if (over == start) {
    block.loop = true;
    block.body_end = last->address;
    return target_index;
  }
  const std::size_t over_index = over >= block.body_end && over <= end ? index_at(walk, over) : kNoIndex;
  if (over_index == kNoIndex || !well_nested(walk, target_index, over) ||
      depth + 1 + block_nesting(walk, target_index, over) > kMaxNesting) {
    return target_index;
  }
  block.has_else = true;
  block.else_end = over;
  block.body_end = last->address;
  return over_index;
}

// A WHILE or IF block from the conditional jump at index `at`, whose
// condition is the value on the stack; the index after the block, or none
// after a fault, which takes the block's lines back. A label at the end of a
// body that code follows (the jump back of a WHILE, the jump over an else
// branch) stands inside; one at the end of an IF stands after its END,
// which adds no code.
std::size_t block_statement(Walk& walk, std::size_t at, std::size_t end, std::size_t depth, ValueStack& stack) {
  const mac::Instruction& ins = walk.all[at];
  const std::optional<std::span<Value>> values = statement_values(walk, stack, 1, ins.address);
  if (!values) return kNoIndex;
  const Value& condition = (*values)[0];
  const std::size_t target = ins.value;
  const std::size_t target_index = target > ins.address && target <= end ? index_at(walk, target) : kNoIndex;
  if (target_index == kNoIndex) {
    set_fault(walk, ins.address, "a conditional jump to " + address_text(target) + " out of its block");
    return kNoIndex;
  }
  if (depth >= kMaxNesting) {
    set_fault(walk, ins.address, "blocks nested more than " + std::to_string(kMaxNesting) + " deep");
    return kNoIndex;
  }
  BlockShape block;
  const std::size_t next = choose_shape(walk, at, target_index, end, depth, condition.address, block);
  const std::size_t lines_before = walk.out.texts.size();
  const std::size_t places_before = walk.out.places.size();
  std::string& texts = add_plain(walk, condition.address);
  ((texts += block.loop ? keyword::while_loop : keyword::if_block) += ' ');
  append_argument(texts, condition, ArgType::integer, walk.vars, walk.out.fault);
  ((texts += ' ') += block.loop ? keyword::loop_do : keyword::then) += kLineEnd;
  walk.line_open = false;
  stack.clear();
  const auto take_back = [&walk, lines_before, places_before] {
    walk.out.texts.resize(lines_before);
    walk.out.places.resize(places_before);
    return kNoIndex;
  };
  if (parse_region(walk, at + 1, block.body_end, depth + 1) == kNoIndex) return take_back();
  if (block.loop || block.has_else) add_label_place(walk, block.body_end, depth + 1);
  walk.depth = depth;
  if (block.has_else) {
    add_block_line(walk, keyword::else_branch);
    if (parse_region(walk, target_index, block.else_end, depth + 1) == kNoIndex) return take_back();
    walk.depth = depth;
  }
  indent(walk.out.texts, depth + 1);
  ((walk.out.texts += keyword::end) += kStatementEnd) += kLineEnd;
  return next;
}

// The statements from the instruction `from` up to the address `end`; the
// index of the instruction at `end`, or none after a fault.
std::size_t parse_region(Walk& walk, std::size_t from, std::size_t end, std::size_t depth) {
  ValueStack& stack = walk.stack;
  walk.depth = depth;
  mark_boundary(walk, end);
  std::size_t i = from;
  while (i < walk.all.size() && walk.all[i].address < end && !walk.out.fault) {
    const mac::Instruction& ins = walk.all[i];
    if (stack.empty()) mark_boundary(walk, ins.address);
    if (apply_value_instruction(ins, walk.vars, walk.reals, stack, walk.out.fault)) {
      ++i;
    } else if (is_op(ins, Op::jump_if_false)) {
      i = block_statement(walk, i, end, depth, stack);
      if (i == kNoIndex) return kNoIndex;
      walk.depth = depth;
    } else {
      statement_at(walk, ins, stack);
      end_text(walk);
      ++i;
    }
  }
  if (walk.out.fault) return kNoIndex;
  if (!stack.empty()) {
    set_fault(walk, stack.front().address, "a value that no statement uses");
    return kNoIndex;
  }
  if (i >= walk.all.size() || walk.all[i].address != end) {
    set_fault(walk, i < walk.all.size() ? walk.all[i].address : end, "a block ending inside an instruction");
    return kNoIndex;
  }
  return i;
}

// The code must end in END_MACRO's three opcodes and the final 00; answers
// the address of the first of them, or none.
std::optional<std::size_t> end_macro_address(Walk& walk) {
  const std::size_t n = walk.all.size();
  bool whole = n >= kEndMacroOpcodes + 1 && is_op(walk.all[n - 1], Op::end_of_code);
  for (std::size_t k = 2; whole && k <= kEndMacroOpcodes + 1; ++k) whole = is_op(walk.all[n - k], Op::end_macro);
  if (!whole) {
    set_fault(walk, n == 0 ? mac::kCodePrefixBytes : walk.all[n - 1].address, "code not ending in END_MACRO");
    return std::nullopt;
  }
  return walk.all[n - kEndMacroOpcodes - 1].address;
}

// Every GOTO and CALL goes to a place between statements.
void check_labels(Walk& walk) {
  for (const std::size_t at : walk.gotos) {
    const std::size_t target = walk.all[index_at(walk, at)].value;
    if (target >= walk.boundaries.size() || !walk.boundaries[target]) {
      set_fault(walk, at, "a jump to " + address_text(target) + ", which is no place between statements");
      return;
    }
  }
}

}  // namespace

void indent(std::string& out, std::size_t depth) { out.append(depth * kIndentWidth, ' '); }

const RecoveredCode& recover_code(std::span<const std::uint8_t> code, const VariableCounts& vars, RecoveryStore& store) {
  RecoveredCode& out = store.code;
  out.texts.clear();
  out.places.clear();
  out.labels.clear();
  out.fault.reset();
  mac::decode_instructions(code, store.instructions);
  store.values.clear();
  // Every address a jump inside the code can name, and the one after it.
  store.boundaries.assign(code.size() + 1, false);
  Walk walk{store.instructions, vars, store.reals, store.keys, out, store.boundaries, {}, store.values};
  const std::optional<std::size_t> end = end_macro_address(walk);
  if (!end) return out;
  if (parse_region(walk, 0, *end, 0) == kNoIndex) return out;
  check_labels(walk);
  // END_MACRO closes the macro at the level of $MACRO, after a label at
  // its address; after a fault it stands with the statements before it.
  add_label_place(walk, *end, 0);
  indent(out.texts, out.fault ? 1 : 0);
  ((out.texts += keyword::end_macro) += kStatementEnd) += kLineEnd;
  return out;
}

}  // namespace quorc::dis
