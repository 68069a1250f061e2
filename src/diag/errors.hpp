// The error numbers of the compiler and their messages: the one table that
// the diagnostics, the tests and the README's table all come from. A message
// with a part in braces quotes a detail there, which the report passes.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace quorc {

// The one list of the errors: Error, its numbers and kErrorTable all
// follow from it. Each row: the name the code reports it by, its number,
// whether it is an error or a warning, and its message.
#define QUORC_ERRORS(X) \
  X(syntax,                  1,   error,   "Syntax Error:  '{token}'")                \
  X(expected,                2,   error,   "\"{text}\" Expected")                     \
  X(semicolon,               4,   error,   "';' expected")                            \
  X(label_too_long,          5,   error,   "Label to Long")                           \
  X(too_many_labels,         6,   error,   "To many labels")                          \
  X(left_paren,              7,   error,   "'(' Expected")                            \
  X(comma,                   8,   error,   "',' Expected")                            \
  X(right_paren,             9,   error,   "')' Expected")                            \
  X(duplicate_label,         10,  error,   "Duplicate label")                         \
  X(variable_expected,       13,  error,   "Variable expected")                       \
  X(label_not_found,         14,  error,   "Label '{name}' not found")                \
  X(type_mismatch,           15,  error,   "Type Mismatch or Syntax Error")           \
  X(macro_name_too_long,     16,  error,   "Macro name must be <= 8 characters long") \
  X(out_of_variables,        17,  error,   "Out of variables")                        \
  X(keycode_expected,        24,  error,   "Keycode expected")                        \
  X(mode_expected,           25,  error,   "Mode expected")                           \
  X(end_not_found,           27,  error,   "END statement NOT found")                 \
  X(command_expected,        28,  error,   "$command expected")                       \
  X(out_of_memory,           29,  error,   "Out of Memory for Compiler")              \
  X(macro_file_defined,      30,  warning, "$MACRO_FILE already defined")             \
  X(string_too_long,         31,  error,   "String Constant to long")                 \
  X(editor_command_expected, 32,  error,   "Quorvex command expected")                \
  X(operator_expected,       33,  error,   "Operator expected")                       \
  X(too_many_references,     34,  error,   "Too many label references in one macro")  \
  X(nested_too_deeply,       35,  error,   "Blocks nested more than 50 deep")         \
  X(expression_too_deep,     36,  error,   "Expression nested too deeply")            \
  X(premature_end,           100, error,   "Premature End of File")                   \
  X(file_not_found,          101, error,   "File NOT Found")                          \
  X(output_file,             102, error,   "Output File Error")                       \
  X(invalid_debug_pc,        103, error,   "Invalid Debugging PC")                    \
  X(debug_name_needed,       104, error,   "Macro name needed for debugging")         \
  X(source_read_error,       105, error,   "Source file read error")                  \
  X(runtime_error_found,     200, error,   "Runtime Error Found")                     \
  /* the end of the list */

enum class Error : std::uint16_t {
#define QUORC_ERROR_ENUMERATOR(name, number, severity, format) name = number,
  QUORC_ERRORS(QUORC_ERROR_ENUMERATOR)
#undef QUORC_ERROR_ENUMERATOR
};

// A warning is shown and stops nothing; an error ends the run.
enum class Severity : std::uint8_t { error, warning };

struct ErrorRow {
  Error number;
  Severity severity;
  std::string_view format;  // the message; "{...}" stands for the detail quoted
};

// In number order.
inline constexpr std::array kErrorTable = [] {
  using enum Error;
  using enum Severity;
  return std::to_array<ErrorRow>({
#define QUORC_ERROR_ROW(name, number, severity, format) {name, severity, format},
      QUORC_ERRORS(QUORC_ERROR_ROW)
#undef QUORC_ERROR_ROW
  });
}();

// The row of an error number; every Error has one.
constexpr const ErrorRow& error_row(Error number) {
  for (const ErrorRow& row : kErrorTable) {
    if (row.number == number) return row;
  }
  return kErrorTable.front();
}

// The rows stand in number order, each number once.
constexpr bool error_rows_in_order() {
  for (std::size_t i = 1; i < kErrorTable.size(); ++i) {
    if (kErrorTable[i - 1].number >= kErrorTable[i].number) return false;
  }
  return true;
}
static_assert(error_rows_in_order());

}  // namespace quorc
