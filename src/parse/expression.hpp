// Expressions: operands joined by typed binary operators, applied strictly
// from left to right. Code is postfix: operands first, then the operation.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "lang/types.hpp"

namespace quorc {

struct Parser;
struct SysVarRow;
struct FunctionRow;

// Compiles an expression whose first token is current, up to and including
// the terminator token; answers its type: string, integer or real. The
// terminator is a text of the language's own, never a view of a token:
// nested expressions read further tokens, which must not change it.
TypeCode compile_expression(Parser& p, std::string_view terminator);

// Compiles one operand whose first token is current; the operand's last
// token is current afterwards.
TypeCode compile_operand(Parser& p);

// Opens one more level of "(" (a parenthesis or a function's argument list)
// at the current token; error 36 past the deepest level allowed.
void open_nesting_level(Parser& p);
// Closes the level opened last.
void close_nesting_level(Parser& p);

// An integer operand: the constant in its shortest form.
TypeCode push_integer_operand(Parser& p, std::int32_t value);

// Capital hexadecimal digits, four bits each; empty text is 0.
std::optional<std::uint32_t> hex_to_long(std::string_view text);

// One argument of a declared type, whose first token follows the current
// one: a value is an expression of that type up to `terminator`, a variable
// by reference is passed as its slot. The terminator is current afterwards.
void compile_typed_argument(Parser& p, ArgType arg, std::string_view terminator);

// A command's "(" and arguments, when it has any; nothing otherwise. The
// name is the command's, for the diagnostics.
void compile_call_arguments(Parser& p, std::string_view name, const ArgList& args);

// A system variable read in an expression, the current token naming it.
TypeCode compile_sysvar_read(Parser& p, const SysVarRow& row);
// A function call or a named constant, the current token naming it.
TypeCode compile_function_or_constant(Parser& p, const FunctionRow& row);

}  // namespace quorc
