// The functions and named constants that may stand as an operand. A call
// emits its arguments' code, then the page prefix (when not 0) and the code;
// a named constant is an integer operand of value prefix * 256 + code.
// Lookups take the first row whose name matches, so the order is fixed.
#pragma once
#include <array>
#include <span>
#include <cstdint>
#include <string_view>

#include "lang/table_search.hpp"
#include "lang/types.hpp"

namespace quorc {

// Tells how the prefix and code of a row are to be read. For a function they are opcode bytes, for
// a constant the two halves of a number, and the bytes alone don't tell which: 0x00, 0x1B is
// GLOBAL_INT in a function row but would be 27 in a constant row. Names of both kinds share one
// index, so a caller of find_function has to look at the kind of the row it gets, while
// find_function_by_code gives back functions alone.
enum class FunctionKind : std::uint8_t { function = 0, constant = 3 };

// A function, or a named constant whose value is prefix * 256 + code.
struct FunctionRow {
  // A view and not a copy, which holds because the rows are built from string literals that live
  // as long as the program. Functions and constants share one set of names, so a new row needs a
  // name that neither kind uses yet, and one of at least two characters, or no lookup by name
  // would reach it.
  std::string_view name;
  // Has to be tested before the prefix and code are emitted. BLUE holds prefix 0 and code 1;
  // written out like a function it would be the opcode 0x01, READ_INT, instead of the integer 1.
  FunctionKind kind;
  // Also steers the operator that follows, since operators are chosen by the type of the value on
  // their left: after LENGTH a "+" is the integer row with opcode 0x14, after CAPS it is the
  // string row with opcode 0x18.
  TypeCode result;      // string, integer or real
  // The prefixes used here other than 0 (0xF0, 0xF1, 0xF2, 0xF3 and 0xF6) each have a page_prefix
  // row among the fixed opcodes; a function on a further page needs such a row too, or find_opcode
  // would not know its first byte. In a constant this is the high byte, which is 0 as long as the
  // value is below 256.
  std::uint8_t prefix;  // page prefix emitted before the code, 0 for none
  // Identifies a function only together with the prefix: 0x1B alone is GLOBAL_INT, after 0xF0 it
  // is SEARCH_BWD. Codes without a prefix share their byte values with the fixed opcodes and the
  // operators, so a new one must avoid those as well, for example 0x14, the integer "+". On page
  // 0xF2 the fixed opcodes 0x05 to 0x07, 0x52 and 0x53 are taken too.
  std::uint8_t code;
  // Empty for a constant and for a function without arguments, such as CUR_CHAR; the longest
  // lists, those of V_MENU and STRING_IN, have six entries. The _var types are distinct from the
  // plain ones: VAL takes an integer_var and then a string.
  ArgList args;
};

// A named constant: integer-valued, no arguments, its value split into the
// high byte (stored where a function keeps its prefix) and the low byte.
constexpr FunctionRow constant_row(std::string_view name, std::uint16_t value) {
  // A value of 255 gives the bytes 0 and 255, and 300 would give 1 and 44, since 1 * 256 + 44 is
  // 300. A 16-bit value divided by 256 is at most 255, so neither cast loses anything; they are
  // needed because the arithmetic is done in int, which braces refuse to narrow.
  return {name, FunctionKind::constant, TypeCode::integer, static_cast<std::uint8_t>(value / 256),
          static_cast<std::uint8_t>(value % 256), {}};
}

// name, kind, result type, page prefix, code, argument types
inline constexpr std::array kFunctionTable = [] {
  using enum ArgType;
  using enum FunctionKind;
  using T = TypeCode;
  // The row count comes from the list, and kFunctionIndex takes its size from the table, so a new
  // row needs no other edit here. The bare words in the last column are ArgType; result types need
  // T:: because ArgType has already brought string, integer and real into this scope. Values of
  // constants may repeat (BLACK, FALSE and EDIT are all 0), so a number does not lead back to one
  // name, whereas the prefix and code of a function occur in one function row only.
  return std::to_array<FunctionRow>({
    {"STR",                function, T::string,  0xF3, 0x4E, {integer}},
    {"RSTR",               function, T::string,  0xF3, 0x2B, {real, integer, integer}},
    {"COPY",               function, T::string,  0xF3, 0x58, {string, integer, integer}},
    {"ASCII",              function, T::integer, 0xF3, 0x59, {string}},
    {"STR_INS",            function, T::string,  0xF3, 0x5C, {string, string, integer}},
    {"GET_WORD",           function, T::string,  0xF0, 0x09, {string}},
    {"POS",                function, T::integer, 0xF3, 0x5B, {string, string}},
    {"STR_DEL",            function, T::string,  0xF3, 0x5A, {string, integer, integer}},
    {"GET_EXTENSION",      function, T::string,  0xF3, 0x3B, {string}},
    {"GET_PATH",           function, T::string,  0xF3, 0x3C, {string}},
    {"TRUNCATE_EXTENSION", function, T::string,  0xF3, 0x42, {string}},
    {"TRUNCATE_PATH",      function, T::string,  0xF3, 0x43, {string}},
    {"GLOBAL_STR",         function, T::string,  0xF3, 0x19, {string}},
    {"GLOBAL_INT",         function, T::integer, 0x00, 0x1B, {string}},
    {"CAPS",               function, T::string,  0xF3, 0x5D, {string}},
    {"CUR_CHAR",           function, T::string,  0xF0, 0x0C, {}},
    {"DATE",               function, T::string,  0xF3, 0x55, {}},
    {"TIME",               function, T::string,  0xF3, 0x56, {}},
    {"SEARCH_FWD",         function, T::integer, 0xF0, 0x1A, {string, integer}},
    {"SEARCH_BWD",         function, T::integer, 0xF0, 0x1B, {string, integer}},
    {"VAL",                function, T::integer, 0xF3, 0x53, {integer_var, string}},
    {"RVAL",               function, T::integer, 0xF3, 0x2C, {real_var, string}},
    {"BLOCK_LINE1",        function, T::integer, 0xF0, 0x24, {}},
    {"BLOCK_LINE2",        function, T::integer, 0xF0, 0x25, {}},
    {"BLOCK_COL1",         function, T::integer, 0xF0, 0x26, {}},
    {"BLOCK_COL2",         function, T::integer, 0xF0, 0x27, {}},
    {"BLOCK_STAT",         function, T::integer, 0xF0, 0x19, {}},
    {"CUR_WINDOW",         function, T::integer, 0xF0, 0x12, {}},
    {"AT_EOF",             function, T::integer, 0xF0, 0x11, {}},
    {"KEY1",               function, T::integer, 0x00, 0x5F, {}},
    {"KEY2",               function, T::integer, 0x00, 0x60, {}},
    {"C_PAGE",             function, T::integer, 0xF0, 0x15, {}},
    {"PG_LINE",            function, T::integer, 0xF0, 0x17, {}},
    {"C_LINE",             function, T::integer, 0xF0, 0x0A, {}},
    {"C_COL",              function, T::integer, 0xF0, 0x0B, {}},
    {"C_ROW",              function, T::integer, 0xF0, 0x08, {}},
    {"CHECK_KEY",          function, T::integer, 0x00, 0x32, {}},
    {"MODE",               function, T::integer, 0x00, 0x66, {}},
    {"DIR_MASK",           function, T::string,  0xF1, 0x08, {}},
    {"DIR_ENTRY",          function, T::string,  0xF1, 0x03, {}},
    {"DIR_TOTAL",          function, T::integer, 0xF1, 0x05, {}},
    {"DIR_NUM",            function, T::integer, 0xF1, 0x04, {}},
    {"DIR_PATH",           function, T::string,  0xF1, 0x09, {}},
    {"COMSPEC",            function, T::string,  0x00, 0x5E, {}},
    {"BAR_MENU",           function, T::integer, 0xF6, 0x4D, {string, integer, integer, integer}},
    {"V_MENU",             function, T::integer, 0xF6, 0x71, {string, string, string, integer, integer, integer}},
    {"STRING_IN",          function, T::integer, 0xF6, 0x4F, {string_var, string, integer, integer, integer, string}},
    {"LENGTH",             function, T::integer, 0xF3, 0x3F, {string}},
    {"NOT",                function, T::integer, 0x00, 0x41, {integer}},
    {"REAL_I",             function, T::real,    0x00, 0x24, {integer}},
    {"INT_R",              function, T::integer, 0x00, 0x23, {real}},
    constant_row("BLACK", 0),
    constant_row("BLUE", 1),
    constant_row("GREEN", 2),
    constant_row("CYAN", 3),
    constant_row("RED", 4),
    constant_row("MAGENTA", 5),
    constant_row("BROWN", 6),
    constant_row("LIGHTGRAY", 7),
    constant_row("DARKGRAY", 8),
    constant_row("LIGHTBLUE", 9),
    constant_row("LIGHTGREEN", 10),
    constant_row("LIGHTCYAN", 11),
    constant_row("LIGHTRED", 12),
    constant_row("LIGHTMAGENTA", 13),
    constant_row("YELLOW", 14),
    constant_row("WHITE", 15),
    constant_row("TRUE", 1),
    constant_row("FALSE", 0),
    constant_row("EDIT", 0),
    constant_row("DOS_SHELL", 1),
    constant_row("CALC", 4),
    constant_row("ALL", 255),
    {"QX_PATH",            function, T::string,  0x00, 0x68, {}},
    {"FIRST_RUN",          function, T::integer, 0x00, 0x69, {}},
    {"FOUND_STR",          function, T::string,  0xF0, 0x1C, {}},
    {"PARAM_STR",          function, T::string,  0xF2, 0x02, {integer}},
    {"PARAM_COUNT",        function, T::integer, 0xF2, 0x03, {}},
    {"CHAR",               function, T::string,  0xF3, 0x91, {integer}},
    {"GET_LINE",           function, T::string,  0xF0, 0x35, {}},
    {"WIN_X1",             function, T::integer, 0xF0, 0x1F, {}},
    {"WIN_Y1",             function, T::integer, 0xF0, 0x20, {}},
    {"WIN_X2",             function, T::integer, 0xF0, 0x21, {}},
    {"WIN_Y2",             function, T::integer, 0xF0, 0x22, {}},
    {"WHEREX",             function, T::integer, 0xF6, 0x4A, {}},
    {"WHEREY",             function, T::integer, 0xF6, 0x4B, {}},
    {"MARKING",            function, T::integer, 0xF0, 0x36, {}},
    {"WINDOW_COUNT",       function, T::integer, 0xF0, 0x37, {}},
    {"VERSION",            function, T::string,  0x00, 0x83, {}},
    {"CPU",                function, T::integer, 0x00, 0x84, {}},
    {"DOS_VERSION",        function, T::integer, 0x00, 0x85, {}},
    {"VIDEO_CARD",         function, T::integer, 0x00, 0x87, {}},
    {"VIDEO_MODE",         function, T::integer, 0x00, 0x93, {}},
    {"REMOVE_SPACE",       function, T::string,  0xF3, 0x96, {string}},
    {"INDENT_LEVEL",       function, T::integer, 0xF0, 0x5C, {}},
    {"INQ_MACRO",          function, T::integer, 0xF2, 0x0A, {string}},
    {"FILE_EXISTS",        function, T::integer, 0x00, 0xA5, {string}},
    {"FIRST_SAVE",         function, T::integer, 0xF0, 0x60, {}},
    {"FIRST_FILE",         function, T::integer, 0x00, 0xA9, {string}},
    {"NEXT_FILE",          function, T::integer, 0x00, 0xAA, {}},
    {"LAST_FILE_NAME",     function, T::string,  0x00, 0xAB, {}},
    {"SCREEN_LENGTH",      function, T::integer, 0x00, 0xB0, {}},
    {"SCREEN_WIDTH",       function, T::integer, 0x00, 0xB1, {}},
    {"XPOS",               function, T::integer, 0xF3, 0xB2, {string, string, integer}},
    {"FILE_MARKED",        function, T::integer, 0xF1, 0x0A, {}},
    {"AT_EOL",             function, T::integer, 0xF0, 0x66, {}},
    {"MPARM_STR",          function, T::string,  0xF2, 0x21, {}},
    {"PARSE_STR",          function, T::string,  0xF2, 0x23, {string, string}},
    {"PARSE_INT",          function, T::integer, 0xF2, 0x24, {string, string}},
    {"EOF_IN_MEM",         function, T::integer, 0xF0, 0x72, {}},
    {"FIRST_GLOBAL",       function, T::string,  0x00, 0xCC, {integer_var}},
    {"NEXT_GLOBAL",        function, T::string,  0x00, 0xCD, {integer_var}},
    {"FIRST_MACRO",        function, T::string,  0x00, 0xCE, {}},
    {"NEXT_MACRO",         function, T::string,  0x00, 0xCF, {}},
    {"COPY_STAT",          function, T::integer, 0x00, 0xD4, {}},
    {"DOS_BACK",           function, T::integer, 0xF6, 0xD7, {}},
    {"DOS_COLOR",          function, T::integer, 0xF6, 0xD8, {}},
    {"LINK_STAT",          function, T::integer, 0xF0, 0x73, {}},
    {"BUFFER_ID",          function, T::integer, 0xF0, 0x74, {}},
    {"DOS_FILE_ATTR",      function, T::integer, 0xF1, 0x11, {}},
    {"GET_ENVIRONMENT",    function, T::string,  0xF2, 0x2D, {string}},
    {"TMP_FILE",           function, T::integer, 0xF0, 0x75, {}},
    {"TMP_FILE_NAME",      function, T::string,  0xF0, 0x76, {}},
    {"FILE_ATTR",          function, T::integer, 0xF2, 0x30, {string}},
    {"EMS_INSTALLED",      function, T::integer, 0xF2, 0x34, {}},
    {"SHORTEN_STR",        function, T::string,  0xF2, 0x37, {string}},
    {"PEEK",               function, T::integer, 0xF2, 0x54, {integer, integer}},
    {"MAKE_STR",           function, T::string,  0xF2, 0x56, {integer, integer, integer}},
    {"PSP_SEG",            function, T::integer, 0xF2, 0x57, {}},
    {"EXIT_CODE",          function, T::integer, 0xF2, 0x38, {}},
    {"FEXPAND",            function, T::string,  0x00, 0xC5, {string}},
    {"SWITCH_FILE",        function, T::integer, 0xF0, 0x81, {string}},
  });
}();

// The rows by name, for the lookups by name.
inline constexpr NameIndex<kFunctionTable.size()> kFunctionIndex = build_name_index(kFunctionTable);

// The function or named constant of that name; none for names of fewer than
// two characters.
constexpr const FunctionRow* find_function(NameKey key) { return find_indexed_row(kFunctionTable, kFunctionIndex, key); }
// The same for a name not hashed yet.
constexpr const FunctionRow* find_function(std::string_view name) { return find_function(name_key(name)); }
// The function (not a constant) whose code, after that page prefix (0 for
// none), is `code`.
constexpr const FunctionRow* find_function_by_code(std::uint8_t prefix, std::uint8_t code) {
  // Goes over the table itself because kFunctionIndex is keyed by name. The result points into the
  // table, which lasts as long as the program, so a caller may keep it.
  return find_first(std::span<const FunctionRow>(kFunctionTable), [=](const FunctionRow& row) {
    // Without the test of the kind, prefix 0 and code 4 would find the constant RED, although that
    // byte is the opcode STORE_STR. The prefix has to match as well, or 0xF0, 0x1B would stop at
    // GLOBAL_INT, which stands before SEARCH_BWD.
    return row.kind == FunctionKind::function && row.prefix == prefix && row.code == code;
  });
}

}  // namespace quorc
