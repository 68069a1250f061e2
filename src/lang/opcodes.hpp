// The fixed opcodes of the code, each with the operands that follow it inline.
// The code is postfix: an operation's values are computed by the code before
// it. The opcodes of editor commands, functions, system variables and
// operators are in their tables; the page prefixes here say that the byte
// after them is an opcode of a further page, as those tables' rows use them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lang/table_search.hpp"
#include "lang/tokens.hpp"

namespace quorc {

// What follows an opcode inline, in the bytes of the code.
enum class Operands : std::uint8_t {
  none,
  byte,            // a variable slot, a command number or a constant
  word,            // two bytes, low first: a code address or a constant
  dword,           // four bytes, low first: a constant
  counted_string,  // a length byte and that many characters
  real,            // a slot byte; slot 0 is followed by the six bytes of a real constant
  key_list,        // a word with the address after the list, KeyCode pairs, kKeyListEnd
  page_prefix,     // the next byte is an opcode of that page
};

// The one list of the fixed opcodes: Op, its enumerators' order and
// kOpcodeTable all follow from it. Each row: the enumerator, the page prefix
// before the code (0x00 for none), the code, the shape of the operands and the
// name a listing shows. A row's comment stands in /* */ because a line comment
// would swallow the rest of the list.
#define QUORC_OPCODES(X) \
  X(end_of_code,     0x00, 0x00, none,           "END_OF_CODE")          /* the last byte of every macro */     \
  X(read_integer,    0x00, 0x01, byte,           "READ_INT")                                                    \
  X(store_integer,   0x00, 0x02, byte,           "STORE_INT")                                                   \
  X(read_string,     0x00, 0x03, byte,           "READ_STR")                                                    \
  X(store_string,    0x00, 0x04, byte,           "STORE_STR")                                                   \
  X(end_macro,       0x00, 0x05, none,           keyword::end_macro)     /* three of them end the statements */ \
  X(call,            0x00, 0x06, word,           keyword::call)                                                 \
  X(jump,            0x00, 0x08, word,           keyword::go_to)                                                \
  X(jump_if_false,   0x00, 0x09, word,           "GOTO_IF_FALSE")        /* when the integer computed is 0 */   \
  X(read_real,       0x00, 0x1D, real,           "READ_REAL")                                                   \
  X(store_real,      0x00, 0x1E, byte,           "STORE_REAL")                                                  \
  X(read_character,  0x00, 0x30, byte,           "READ_CHAR")                                                   \
  X(store_character, 0x00, 0x31, byte,           "STORE_CHAR")                                                  \
  X(key_list,        0x00, 0x36, key_list,       keyword::key_in)                                               \
  X(editor_command,  0x00, 0x92, byte,           "COMMAND")              /* the number of a simple command */   \
  X(increment,       0x00, 0xCA, byte,           keyword::increment)                                            \
  X(decrement,       0x00, 0xCB, byte,           keyword::decrement)                                            \
  X(byte_constant,   0x00, 0xE4, byte,           "INT1")                                                        \
  X(word_constant,   0x00, 0xE5, word,           "INT2")                                                        \
  X(dword_constant,  0x00, 0xE6, dword,          "INT4")                                                        \
  X(string_constant, 0x00, 0xE7, counted_string, "STRING")                                                      \
  X(page_f0,         0x00, 0xF0, page_prefix,    "PAGE_F0")                                                     \
  X(page_f1,         0x00, 0xF1, page_prefix,    "PAGE_F1")                                                     \
  X(page_f2,         0x00, 0xF2, page_prefix,    "PAGE_F2")                                                     \
  X(page_f3,         0x00, 0xF3, page_prefix,    "PAGE_F3")                                                     \
  X(page_f6,         0x00, 0xF6, page_prefix,    "PAGE_F6")                                                     \
  X(macro_to_key,    0xF2, 0x05, none,           keyword::macro_to_key)                                         \
  X(cmd_to_key,      0xF2, 0x06, none,           keyword::cmd_to_key)                                           \
  X(unassign_key,    0xF2, 0x07, none,           keyword::unassign_key)                                         \
  X(segment,         0xF2, 0x52, none,           keyword::segment)                                              \
  X(offset,          0xF2, 0x53, none,           keyword::offset)                                               \
  /* the end of the list */

enum class Op : std::uint8_t {
#define QUORC_OPCODE_ENUMERATOR(op, page, code, operands, name) op,
  QUORC_OPCODES(QUORC_OPCODE_ENUMERATOR)
#undef QUORC_OPCODE_ENUMERATOR
};

struct OpcodeRow {
  Op op;
  std::uint8_t page;  // the page prefix before the code, 0 for none
  std::uint8_t code;
  Operands operands;
  std::string_view name;
};

// In the order of Op.
inline constexpr std::array kOpcodeTable = std::to_array<OpcodeRow>({
#define QUORC_OPCODE_ROW(op, page, code, operands, name) {Op::op, page, code, Operands::operands, name},
    QUORC_OPCODES(QUORC_OPCODE_ROW)
#undef QUORC_OPCODE_ROW
});

// The byte that ends a KEY_IN list.
inline constexpr std::uint8_t kKeyListEnd = 0xFF;
// The slot byte after READ_REAL that makes it a real constant.
inline constexpr std::uint8_t kRealConstantSlot = 0;

// The row of a fixed opcode.
constexpr const OpcodeRow& opcode_row(Op op) { return kOpcodeTable[static_cast<std::size_t>(op)]; }

// The fixed opcode with that code after that page prefix (0 for none), or none.
constexpr const OpcodeRow* find_opcode(std::uint8_t page, std::uint8_t code) {
  return find_first(std::span<const OpcodeRow>(kOpcodeTable),
                    [=](const OpcodeRow& row) { return row.page == page && row.code == code; });
}

// Every row stands at the place of its Op, so opcode_row is an index.
constexpr bool rows_follow_op_order() {
  for (std::size_t i = 0; i < kOpcodeTable.size(); ++i) {
    if (static_cast<std::size_t>(kOpcodeTable[i].op) != i) return false;
  }
  return true;
}
static_assert(rows_follow_op_order());

}  // namespace quorc
