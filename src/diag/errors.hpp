// The error numbers of the compiler and their messages: the one table that
// the diagnostics, the tests and the README's table all come from. A message
// with a part in braces quotes a detail there, which the report passes.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace quorc {

enum class Error : std::uint16_t {
  syntax = 1,
  expected = 2,
  semicolon = 4,
  label_too_long = 5,
  too_many_labels = 6,
  left_paren = 7,
  comma = 8,
  right_paren = 9,
  duplicate_label = 10,
  variable_expected = 13,
  label_not_found = 14,
  type_mismatch = 15,
  macro_name_too_long = 16,
  out_of_variables = 17,
  keycode_expected = 24,
  mode_expected = 25,
  end_not_found = 27,
  command_expected = 28,
  out_of_memory = 29,
  macro_file_defined = 30,
  string_too_long = 31,
  editor_command_expected = 32,
  operator_expected = 33,
  too_many_references = 34,
  nested_too_deeply = 35,
  expression_too_deep = 36,
  premature_end = 100,
  file_not_found = 101,
  output_file = 102,
  invalid_debug_pc = 103,
  debug_name_needed = 104,
  source_read_error = 105,
  runtime_error_found = 200,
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
  return std::array<ErrorRow, 33>{{
      {syntax,                  error,   "Syntax Error:  '{token}'"},
      {expected,                error,   "\"{text}\" Expected"},
      {semicolon,               error,   "';' expected"},
      {label_too_long,          error,   "Label to Long"},
      {too_many_labels,         error,   "To many labels"},
      {left_paren,              error,   "'(' Expected"},
      {comma,                   error,   "',' Expected"},
      {right_paren,             error,   "')' Expected"},
      {duplicate_label,         error,   "Duplicate label"},
      {variable_expected,       error,   "Variable expected"},
      {label_not_found,         error,   "Label '{name}' not found"},
      {type_mismatch,           error,   "Type Mismatch or Syntax Error"},
      {macro_name_too_long,     error,   "Macro name must be <= 8 characters long"},
      {out_of_variables,        error,   "Out of variables"},
      {keycode_expected,        error,   "Keycode expected"},
      {mode_expected,           error,   "Mode expected"},
      {end_not_found,           error,   "END statement NOT found"},
      {command_expected,        error,   "$command expected"},
      {out_of_memory,           error,   "Out of Memory for Compiler"},
      {macro_file_defined,      warning, "$MACRO_FILE already defined"},
      {string_too_long,         error,   "String Constant to long"},
      {editor_command_expected, error,   "Quorvex command expected"},
      {operator_expected,       error,   "Operator expected"},
      {too_many_references,     error,   "Too many label references in one macro"},
      {nested_too_deeply,       error,   "Blocks nested more than 50 deep"},
      {expression_too_deep,     error,   "Expression nested too deeply"},
      {premature_end,           error,   "Premature End of File"},
      {file_not_found,          error,   "File NOT Found"},
      {output_file,             error,   "Output File Error"},
      {invalid_debug_pc,        error,   "Invalid Debugging PC"},
      {debug_name_needed,       error,   "Macro name needed for debugging"},
      {source_read_error,       error,   "Source file read error"},
      {runtime_error_found,     error,   "Runtime Error Found"},
  }};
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
