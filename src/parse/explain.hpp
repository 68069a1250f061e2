// The real cause of an error, for the diagnostics stream: what the console's
// message means at this place, the place at fault, the other places involved
// and, where it is certain, the fix. Each answers an empty explanation when
// the stream is off, so that a plain compile does none of this work.
#pragma once
#include <string>
#include <string_view>

#include "diag/diagnostics.hpp"
#include "lang/operators.hpp"
#include "lang/types.hpp"

namespace quorc {

struct Parser;
struct CommandRow;

// Error 33 at the current token, in an expression that `end` ends; the
// token before it, the last of the operand, ended just before `operand_end`.
Explanation explain_operator_expected(Parser& p, std::string_view end, Position operand_end);

// Error 1 at a statement's first token that is no statement. May read the
// next token: the macro is given up anyway.
Explanation explain_unknown_statement(Parser& p, std::string_view token);

// Error 1 at an operand that is none.
Explanation explain_unknown_operand(Parser& p, std::string_view token);

// Error 15: a value of type `found` where `wanted` was needed, as the
// argument in hand, the value assigned to `target`, or a condition.
Explanation explain_argument_type(Parser& p, TypeCode wanted, TypeCode found);
Explanation explain_assigned_type(Parser& p, std::string_view target, TypeCode wanted, TypeCode found);
Explanation explain_condition_type(Parser& p, std::string_view keyword, TypeCode found);
// Error 15: the operator's right operand is not of its left one's type.
Explanation explain_operand_types(Parser& p, const OperatorRow& op, TypeCode left, TypeCode right);

// Error 27 at END_MACRO with blocks still open.
Explanation explain_open_blocks(Parser& p);

// Error 24: the key written (`name` as between its brackets) is none.
Explanation explain_unknown_key(Parser& p, std::string_view name, Span where);

// Error 32: CMD_TO_KEY names what is no simple command.
Explanation explain_not_bindable(Parser& p, std::string_view token);

// Error 7 after a command, which takes arguments: when a declared variable
// has its name, the variable was meant.
Explanation explain_command_not_called(Parser& p, std::string_view command);

}  // namespace quorc
