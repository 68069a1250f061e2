// The editor's system variables. Reading one emits the page prefix (when not
// 0) and the read code; assigning one emits the value's code, then the prefix
// and the write code. Lookups take the first row whose name matches: the
// second R_BX and the second R_CX are never reached, yet they stay where they
// stand. R_SI reads with the same code as R_DI, and MAX_UNDO stores with the
// lower of its two codes; the editor expects exactly these bytes.
#pragma once
#include <array>
#include <span>
#include <cstdint>
#include <string_view>

#include "lang/table_search.hpp"
#include "lang/types.hpp"

namespace quorc {

struct SysVarRow {
  std::string_view name;
  TypeCode type;            // string, integer or real
  std::uint8_t prefix;      // page prefix shared by both codes, 0 for none
  std::uint8_t read_code;
  std::uint8_t write_code;
};

// name, type, page prefix, read code, write code
inline constexpr std::array kSysVarTable = [] {
  using enum TypeCode;
  return std::to_array<SysVarRow>({
    {"REFRESH",         integer, 0x00, 0x45, 0x79},
    {"ERROR_LEVEL",     integer, 0x00, 0x40, 0x77},
    {"FORMAT_STAT",     integer, 0xF0, 0x50, 0x51},
    {"FILE_CHANGED",    integer, 0xF0, 0x2F, 0x46},
    {"IGNORE_CASE",     integer, 0xF0, 0x0F, 0x3B},
    {"FILE_NAME",       string,  0xF0, 0x0D, 0x3D},
    {"FORMAT_LINE",     string,  0xF0, 0x16, 0x39},
    {"INSERT_MODE",     integer, 0x00, 0x44, 0x78},
    {"PRINT_MARGIN",    integer, 0xF0, 0x42, 0x43},
    {"PAGE_STR",        string,  0xF0, 0x33, 0x47},
    {"MESSAGES",        integer, 0x00, 0x47, 0x7F},
    {"BACKUPS",         integer, 0xF0, 0x48, 0x44},
    {"MOUSE",           integer, 0x00, 0x89, 0x73},
    {"LOGO_SCREEN",     integer, 0x00, 0x8A, 0x74},
    {"AUTOSAVE",        integer, 0xF0, 0x49, 0x45},
    {"EXPLOSIONS",      integer, 0x00, 0x8C, 0x76},
    {"TRUNCATE_SPACES", integer, 0xF0, 0x40, 0x41},
    {"UNDO_STAT",       integer, 0xF0, 0x4C, 0x4D},
    {"DEFAULT_FORMAT",  string,  0xF0, 0x4E, 0x4F},
    {"WRAP_STAT",       integer, 0xF0, 0x52, 0x53},
    {"REG_EXP_STAT",    integer, 0xF0, 0x54, 0x55},
    {"RIGHT_MARGIN",    integer, 0xF0, 0x56, 0x57},
    {"DOC_MODE",        integer, 0xF0, 0x58, 0x59},
    {"MEM_ALLOC",       integer, 0x00, 0x94, 0x95},
    {"INDENT_STYLE",    integer, 0xF0, 0x5A, 0x5B},
    {"TAB_EXPAND",      integer, 0xF0, 0x5E, 0x5F},
    {"INS_CURSOR",      integer, 0xF2, 0x0D, 0x0B},
    {"OVR_CURSOR",      integer, 0xF2, 0x0E, 0x0C},
    {"CTRL_HELP",       integer, 0x00, 0xA7, 0xA8},
    {"MOUSE_H_SENSE",   integer, 0xF2, 0x0F, 0x11},
    {"MOUSE_V_SENSE",   integer, 0xF2, 0x10, 0x12},
    {"WINDOW_ATTR",     integer, 0xF0, 0x64, 0x65},
    {"WORD_DELIMITS",   string,  0xF2, 0x13, 0x14},
    {"DISPLAY_TABS",    integer, 0xF0, 0x67, 0x68},
    {"STATUS_ROW",      integer, 0xF2, 0x15, 0x16},
    {"FKEY_ROW",        integer, 0xF2, 0x1F, 0x20},
    {"MESSAGE_ROW",     integer, 0xF2, 0x17, 0x18},
    {"MAX_WINDOW_ROW",  integer, 0xF2, 0x19, 0x1A},
    {"MIN_WINDOW_ROW",  integer, 0xF2, 0x1B, 0x1C},
    {"NAME_LINE",       integer, 0xF2, 0x1D, 0x1E},
    {"RETURN_INT",      integer, 0xF2, 0x25, 0x26},
    {"RETURN_STR",      string,  0xF2, 0x27, 0x28},
    {"CALC_VALUE",      real,    0x00, 0xD0, 0xD1},
    {"INIT_VIDEO_MODE", integer, 0xF2, 0x29, 0x2A},
    {"TEXT_COLOR",      integer, 0xF6, 0x61, 0xD9},
    {"MENU_COLOR",      integer, 0xF6, 0x63, 0xDB},
    {"STAT_COLOR",      integer, 0xF6, 0x65, 0xDD},
    {"ERROR_COLOR",     integer, 0xF6, 0x64, 0xDC},
    {"BACK_COLOR",      integer, 0xF6, 0x62, 0xDA},
    {"SHADOW_COLOR",    integer, 0xF6, 0xDE, 0xDF},
    {"SHADOW_CHAR",     string,  0xF6, 0xE0, 0xE1},
    {"CHANGE_COLOR",    integer, 0xF6, 0xE2, 0xE3},
    {"EMS_STAT",        integer, 0xF2, 0x2E, 0x2F},
    {"READ_ONLY",       integer, 0xF0, 0x62, 0x63},
    {"MAX_UNDO",        integer, 0xF2, 0x33, 0x32},
    {"DIR_SORT_STR",    string,  0xF1, 0x12, 0x13},
    {"LINE_CHANGED",    integer, 0xF2, 0x35, 0x36},
    {"R_AX",            integer, 0xF2, 0x40, 0x41},
    {"R_BX",            integer, 0xF2, 0x42, 0x43},
    {"R_BX",            integer, 0xF2, 0x42, 0x43},
    {"R_CX",            integer, 0xF2, 0x44, 0x45},
    {"R_CX",            integer, 0xF2, 0x44, 0x45},
    {"R_DX",            integer, 0xF2, 0x46, 0x47},
    {"R_BP",            integer, 0xF2, 0x48, 0x49},
    {"R_SI",            integer, 0xF2, 0x50, 0x4B},
    {"R_DI",            integer, 0xF2, 0x50, 0x51},
    {"R_ES",            integer, 0xF2, 0x4C, 0x4D},
    {"R_DS",            integer, 0xF2, 0x4E, 0x4F},
    {"R_FLAGS",         integer, 0xF2, 0x58, 0x59},
    {"HARD_CR",         string,  0xF0, 0x77, 0x78},
    {"TEXT_COLOR_VP",   integer, 0xF6, 0xC1, 0xC3},
    {"TEXT_BACK_VP",    integer, 0xF6, 0xC2, 0xC4},
  });
}();

// The rows by name, for the lookups by name.
inline constexpr NameIndex<kSysVarTable.size()> kSysVarIndex = build_name_index(kSysVarTable);

// The system variable of that name; none for names of fewer than two characters.
constexpr const SysVarRow* find_sysvar(NameKey key) { return find_indexed_row(kSysVarTable, kSysVarIndex, key); }
// The same for a name not hashed yet.
constexpr const SysVarRow* find_sysvar(std::string_view name) { return find_sysvar(name_key(name)); }
// The first system variable read by `code` after that page prefix (0 for none).
constexpr const SysVarRow* find_sysvar_read(std::uint8_t prefix, std::uint8_t code) {
  return find_first(std::span<const SysVarRow>(kSysVarTable),
                    [=](const SysVarRow& row) { return row.prefix == prefix && row.read_code == code; });
}
// The first system variable assigned by `code` after that page prefix.
constexpr const SysVarRow* find_sysvar_write(std::uint8_t prefix, std::uint8_t code) {
  return find_first(std::span<const SysVarRow>(kSysVarTable),
                    [=](const SysVarRow& row) { return row.prefix == prefix && row.write_code == code; });
}

}  // namespace quorc
