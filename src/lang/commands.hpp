// The editor commands. A simple command compiles to the editor-command opcode
// 92 and its command number; any other command compiles to the code of its
// arguments, then its page prefix (when not 0) and its opcode. The order of the
// rows is part of the compiled-file format: lookups take the first match.
#pragma once
#include <array>
#include <span>
#include <cstdint>
#include <string_view>

#include "lang/table_search.hpp"
#include "lang/types.hpp"

namespace quorc {

// Decides how a row's other columns are read, because the two kinds number their codes separately
// and the ranges overlap. Code 0x07 is RET as an own opcode but PAGE_UP as a simple command, and
// 0x38 is READ_KEY or CALCULATOR in the same way. A code therefore identifies a command only
// together with its kind, and for an own opcode also with its page prefix. Both lookups by code
// test the kind for this reason.
enum class CommandKind : std::uint8_t {
  // The opcode comes last, after whatever the arguments compiled to: GOTO_LINE ends in 0xF0 0x04,
  // while DELAY, whose prefix is 0, ends in 0x50 alone. A command without arguments is just these
  // closing bytes, so RET is the single byte 0x07.
  own_opcode = 0,  // its own opcode after its arguments
  // Always two bytes with nothing before them: CR becomes 0x5C 0x3A, the first being 92 in
  // hexadecimal. Every row of this kind has prefix 0 and an empty argument list, and a new one
  // must keep to that, since this form has no place for either.
  simple = 1,      // the editor-command opcode 92 and the command number
};

// One row serves both directions: found by name it tells what to emit, found by code it tells
// which command some bytes stand for. The rows are built by position from braces, so the order of
// these fields must match the order of the columns in kCommandTable.
struct CommandRow {
  // Views a string literal, which lives as long as the program, so the view stays valid wherever a
  // row is copied. The table spells its names in upper case.
  std::string_view name;
  CommandKind kind;
  // Part of the command's identity, not mere decoration: code 0x01 is LOAD_FILE after 0xF0,
  // EXIT_DOS_SHELL after 0xF1 and UNLOAD_MACRO after 0xF2. As 0 means that no prefix byte is
  // emitted, 0 can't serve as a real page.
  std::uint8_t prefix;  // page prefix emitted before the code, 0 for none
  // Unlike in the prefix, 0 is an ordinary value here: LOAD_MACRO_FILE is 0xF2 0x00. It must not
  // be taken as a sign that a row has no code.
  std::uint8_t code;    // opcode, or the command number of a simple command
  // The types in the order the arguments are listed, empty for a command that takes none. The
  // string_var and integer_var entries, as in CRUNCH_TABS, are kept distinct from plain string and
  // integer.
  ArgList args;
};

// name, kind, page prefix, code, argument types
inline constexpr std::array kCommandTable = [] {
  using enum ArgType;
  using enum CommandKind;
  // The row count is deduced from the list, and kCommandIndex takes its size from the table, so a
  // new row needs no count changed by hand. The row type has to be spelled out because bare braces
  // give the compiler nothing to deduce it from. At present no two own opcodes share both prefix
  // and code, and no two simple commands share a number; a row that broke this would be hidden
  // behind the earlier one in the lookups by code.
  return std::to_array<CommandRow>({
    {"CLR_LINE",          own_opcode, 0xF6, 0x57, {integer, integer, integer}},
    {"MAKE_MESSAGE",      own_opcode, 0xF6, 0x52, {string}},
    {"GOTO_LINE",         own_opcode, 0xF0, 0x04, {integer}},
    {"GOTO_COL",          own_opcode, 0xF0, 0x05, {integer}},
    {"CREATE_WINDOW",     simple,     0x00, 0x34, {}},
    {"CR",                simple,     0x00, 0x3A, {}},
    {"COPY_BLOCK",        simple,     0x00, 0x1F, {}},
    {"COL_BLOCK_BEGIN",   simple,     0x00, 0x1E, {}},
    {"RET",               own_opcode, 0x00, 0x07, {}},
    {"READ_KEY",          own_opcode, 0x00, 0x38, {}},
    {"REPLACE",           own_opcode, 0xF0, 0x28, {string}},
    {"REDRAW",            simple,     0x00, 0x3F, {}},
    {"RIGHT",             simple,     0x00, 0x02, {}},
    {"REST_DOS_SCREEN",   simple,     0x00, 0x41, {}},
    {"DELETE_WINDOW",     simple,     0x00, 0x2D, {}},
    {"DELAY",             own_opcode, 0x00, 0x50, {integer}},
    {"DOWN",              simple,     0x00, 0x04, {}},
    {"DEL_CHAR",          simple,     0x00, 0x18, {}},
    {"DEL_LINE",          simple,     0x00, 0x1A, {}},
    {"DELETE_BLOCK",      simple,     0x00, 0x23, {}},
    {"DOS_UP",            own_opcode, 0xF1, 0x06, {}},
    {"DOS_DOWN",          own_opcode, 0xF1, 0x07, {}},
    {"DIR",               own_opcode, 0xF1, 0x02, {string}},
    {"UP",                simple,     0x00, 0x03, {}},
    {"UNLINK_WINDOW",     simple,     0x00, 0x31, {}},
    {"ENTER_DOS_SHELL",   simple,     0x00, 0x37, {}},
    {"UNDENT",            simple,     0x00, 0x17, {}},
    {"UNDO",              simple,     0x00, 0x1B, {}},
    {"UNLOAD_MACRO",      own_opcode, 0xF2, 0x01, {string}},
    {"WRITE",             own_opcode, 0xF6, 0x35, {string, integer, integer, integer, integer}},
    {"WORD_LEFT",         simple,     0x00, 0x0D, {}},
    {"WORD_RIGHT",        simple,     0x00, 0x0E, {}},
    {"WORD_WRAP_LINE",    own_opcode, 0xF0, 0x18, {}},
    {"EXIT_DOS_SHELL",    own_opcode, 0xF1, 0x01, {}},
    {"EOL",               simple,     0x00, 0x06, {}},
    {"EOF",               simple,     0x00, 0x0A, {}},
    {"ERASE_WINDOW",      simple,     0x00, 0x2E, {}},
    {"RUN_MACRO",         own_opcode, 0x00, 0x54, {string}},
    {"SIZE_WINDOW",       own_opcode, 0xF0, 0x2B, {integer, integer, integer, integer}},
    {"SET_GLOBAL_INT",    own_opcode, 0x00, 0x1C, {string, integer}},
    {"SET_GLOBAL_STR",    own_opcode, 0xF3, 0x1A, {string, string}},
    {"SWITCH_WINDOW",     own_opcode, 0xF0, 0x23, {integer}},
    {"SAVE_FILE",         simple,     0x00, 0x29, {}},
    {"SHELL_TO_DOS",      own_opcode, 0x00, 0x67, {string, integer}},
    {"SAVE_DOS_SCREEN",   simple,     0x00, 0x42, {}},
    {"BEEP",              own_opcode, 0xF6, 0x51, {}},
    {"BLOCK_OFF",         simple,     0x00, 0x24, {}},
    {"BLOCK_BEGIN",       simple,     0x00, 0x1C, {}},
    {"BLOCK_END",         simple,     0x00, 0x1D, {}},
    {"BACK_SPACE",        simple,     0x00, 0x19, {}},
    {"TEXT",              own_opcode, 0xF0, 0x07, {string}},
    {"PUT_BOX",           own_opcode, 0xF6, 0x33, {integer, integer, integer, integer, integer, integer, string, integer}},
    {"LOAD_MACRO_FILE",   own_opcode, 0xF2, 0x00, {string}},
    {"KILL_BOX",          own_opcode, 0xF6, 0x34, {}},
    {"PUSH_LABELS",       own_opcode, 0x00, 0x8F, {}},
    {"POP_LABELS",        own_opcode, 0x00, 0x90, {}},
    {"LOAD_FILE",         own_opcode, 0xF0, 0x01, {string}},
    {"PRINT_STR",         own_opcode, 0xF6, 0x39, {string}},
    {"NEW_SCREEN",        simple,     0x00, 0x40, {}},
    {"FIRST_WORD",        simple,     0x00, 0x13, {}},
    {"POP_MARK",          own_opcode, 0xF0, 0x03, {}},
    {"MARK_POS",          simple,     0x00, 0x10, {}},
    {"GOTO_MARK",         simple,     0x00, 0x11, {}},
    {"HOME",              simple,     0x00, 0x05, {}},
    {"TOF",               simple,     0x00, 0x09, {}},
    {"LEFT",              simple,     0x00, 0x01, {}},
    {"MS_LEFT",           simple,     0x00, 0x47, {}},
    {"MODIFY_WINDOW",     simple,     0x00, 0x2F, {}},
    {"ZOOM",              simple,     0x00, 0x2C, {}},
    {"QUIT",              own_opcode, 0xF0, 0x61, {integer}},
    {"PAGE_UP",           simple,     0x00, 0x07, {}},
    {"PAGE_DOWN",         simple,     0x00, 0x08, {}},
    {"NEXT_PAGE_BREAK",   simple,     0x00, 0x0B, {}},
    {"LAST_PAGE_BREAK",   simple,     0x00, 0x0C, {}},
    {"TAB_RIGHT",         simple,     0x00, 0x14, {}},
    {"TAB_LEFT",          simple,     0x00, 0x15, {}},
    {"INDENT",            simple,     0x00, 0x16, {}},
    {"MOVE_BLOCK",        simple,     0x00, 0x20, {}},
    {"FLABEL",            own_opcode, 0xF2, 0x04, {string, integer, integer}},
    {"WINDOW_COPY",       own_opcode, 0xF0, 0x30, {integer}},
    {"WINDOW_MOVE",       own_opcode, 0xF0, 0x31, {integer}},
    {"LINK_WINDOW",       own_opcode, 0xF0, 0x32, {integer}},
    {"PUT_LINE",          own_opcode, 0xF0, 0x34, {string}},
    {"PUT_LINE_NUM",      own_opcode, 0xF0, 0x1D, {integer}},
    {"PUT_COL_NUM",       own_opcode, 0xF0, 0x1E, {integer}},
    {"WORKING",           own_opcode, 0xF6, 0x4C, {}},
    {"GOTOXY",            own_opcode, 0xF6, 0x49, {integer, integer}},
    {"HELP",              own_opcode, 0x00, 0x37, {string}},
    {"RETRIEVE_HELP",     own_opcode, 0x00, 0x3A, {string, integer, integer, integer, integer, string, string}},
    {"CALCULATOR",        simple,     0x00, 0x38, {}},
    {"KEY_RECORD",        simple,     0x00, 0x43, {}},
    {"UNASSIGN_ALL_KEYS", own_opcode, 0xF2, 0x08, {}},
    {"DEL_CHARS",         own_opcode, 0xF0, 0x38, {integer}},
    {"TOGGLE_VIDEO",      own_opcode, 0xF0, 0x3F, {}},
    {"PUSH_UNDO",         simple,     0x00, 0x45, {}},
    {"POP_UNDO",          simple,     0x00, 0x46, {}},
    {"SET_INDENT_LEVEL",  own_opcode, 0xF0, 0x5D, {}},
    {"PLAY_KEY_MACRO",    own_opcode, 0x00, 0xA6, {integer, integer, integer}},
    {"STR_BLOCK_BEGIN",   simple,     0x00, 0x21, {}},
    {"MARK_FILE",         own_opcode, 0xF1, 0x0B, {}},
    {"CRUNCH_TABS",       own_opcode, 0xF0, 0x69, {string_var, integer_var}},
    {"EXPAND_TABS",       own_opcode, 0xF0, 0x70, {string_var, integer_var}},
    {"TABS_TO_SPACES",    own_opcode, 0xF0, 0x71, {string_var}},
    {"PUSH_KEY",          own_opcode, 0xF2, 0x22, {integer, integer}},
    {"PASS_KEY",          own_opcode, 0x00, 0xC9, {integer, integer}},
    {"UPDATE_DIR",        own_opcode, 0xF1, 0x0C, {}},
    {"CHANGE_DIR",        own_opcode, 0x00, 0xD2, {string}},
    {"DEL_FILE",          own_opcode, 0x00, 0xD3, {string}},
    {"DOS_HOME",          own_opcode, 0xF1, 0x0D, {}},
    {"DOS_END",           own_opcode, 0xF1, 0x0E, {}},
    {"DOS_PGUP",          own_opcode, 0xF1, 0x0F, {}},
    {"DOS_PGDN",          own_opcode, 0xF1, 0x10, {}},
    {"SCROLL_BOX_UP",     own_opcode, 0xF2, 0x2B, {integer, integer, integer, integer, integer}},
    {"SCROLL_BOX_DN",     own_opcode, 0xF2, 0x2C, {integer, integer, integer, integer, integer}},
    {"WRITE_SOD",         own_opcode, 0xF6, 0xD5, {string}},
    {"CLEAR_SCREEN",      own_opcode, 0xF6, 0xD6, {integer}},
    {"SET_FILE_ATTR",     own_opcode, 0xF2, 0x31, {string, integer}},
    {"INTR",              own_opcode, 0xF2, 0x39, {integer}},
    {"POKE",              own_opcode, 0xF2, 0x55, {integer, integer, integer}},
    {"SET_MARK",          own_opcode, 0xF0, 0x79, {integer}},
    {"GET_MARK",          own_opcode, 0xF0, 0x80, {integer}},
  });
}();

// The rows by name, for the lookups by name.
inline constexpr NameIndex<kCommandTable.size()> kCommandIndex = build_name_index(kCommandTable);

// The command of that name; none for names of fewer than two characters.
constexpr const CommandRow* find_command(NameKey key) { return find_indexed_row(kCommandTable, kCommandIndex, key); }
// The same for a name not hashed yet.
constexpr const CommandRow* find_command(std::string_view name) { return find_command(name_key(name)); }
// The command whose own opcode, after that page prefix (0 for none), is `code`.
constexpr const CommandRow* find_command_by_code(std::uint8_t prefix, std::uint8_t code) {
  // Searches the rows in table order, since kCommandIndex helps only with names. Opcode 92 itself
  // has no row, so prefix 0 with code 0x5C finds nothing here: a caller reading compiled code has
  // to recognise that opcode itself and pass the byte after it to find_simple_command.
  return find_first(std::span<const CommandRow>(kCommandTable), [=](const CommandRow& row) {
    // All three tests are needed. For prefix 0xF0 and code 0x07 the search passes RET, whose
    // prefix is 0, and DOS_DOWN, whose prefix is 0xF1, and stops at TEXT. Without the kind test,
    // prefix 0 and a code such as 0x02 would wrongly find RIGHT, a simple command.
    return row.kind == CommandKind::own_opcode && row.prefix == prefix && row.code == code;
  });
}
// The simple command of that number, as it follows the editor-command opcode.
constexpr const CommandRow* find_simple_command(std::uint8_t number) {
  // The prefix isn't compared, as it is 0 in every simple row. Number 0x07 passes RET, DOS_DOWN
  // and TEXT, which carry the same code as own opcodes, and arrives at PAGE_UP. The numbers in use
  // run from 0x01 to 0x47 with gaps, 0x12 and 0x44 among them, so a byte within that range may
  // still match no row and the caller must be ready for that.
  return find_first(std::span<const CommandRow>(kCommandTable),
                    [=](const CommandRow& row) { return row.kind == CommandKind::simple && row.code == number; });
}

}  // namespace quorc
