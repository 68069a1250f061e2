// The language's fixed names in one index: the statement keywords, the
// editor commands, the system variables, and the functions and named
// constants. A word of the source is hashed and looked up once, and the
// answer tells what it is in each of those tables; which of them counts is
// the parser's order of trial where the word stands.
#pragma once
#include <cstddef>

#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/sysvars.hpp"
#include "lang/table_search.hpp"

namespace quorc {

// The tables of the index, in the order of an entry's rows.
namespace fixed_names {
inline constexpr std::size_t keyword = 0;  // the statement keywords, with the statement loop
inline constexpr std::size_t command = 1;
inline constexpr std::size_t sysvar = 2;
inline constexpr std::size_t function = 3;
inline constexpr std::size_t tables = 4;
}  // namespace fixed_names

using FixedName = WordEntry<fixed_names::tables>;

// Room in the index for every row of the tables: those of the language, and
// the statement keywords, which are fewer.
inline constexpr std::size_t kStatementKeywordRoom = 32;
using FixedNameIndex = WordIndex<fixed_names::tables, kStatementKeywordRoom + kCommandTable.size() +
                                                          kSysVarTable.size() + kFunctionTable.size()>;

// The index, built beside the statement keywords, which are the statement
// loop's own.
extern const FixedNameIndex kFixedNames;

// What the key's name is among the fixed names: in each table its first row
// of that name, or none. Inline: nearly every statement and operand asks it.
inline const FixedName& find_fixed_name(const NameKey& key) { return find_word(kFixedNames, key); }

// The row that each table has of the name, or none; as find_command,
// find_sysvar and find_function find it.
inline const CommandRow* command_of(const FixedName& name) { return row_or_none(kCommandTable, name.rows[fixed_names::command]); }
inline const SysVarRow* sysvar_of(const FixedName& name) { return row_or_none(kSysVarTable, name.rows[fixed_names::sysvar]); }
inline const FunctionRow* function_of(const FixedName& name) {
  return row_or_none(kFunctionTable, name.rows[fixed_names::function]);
}

}  // namespace quorc
