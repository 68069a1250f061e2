// The statement compiler: one macro body from its header options to
// END_MACRO, and the statement forms the statement loop hands out.
#pragma once
#include <cstdint>
#include <string_view>

#include "diag/diagnostics.hpp"
#include "lang/table_search.hpp"
#include "lang/types.hpp"

namespace quorc {

struct Parser;
struct CommandRow;
struct SysVarRow;

// Compiles the macro of that name: header options, statements, and the end
// of the macro, into the code's record head and buffer. An error leaves by
// CompileError.
// `start` is its $MACRO, which the diagnostics point back to.
void compile_macro(Parser& p, std::string_view name, Span start);

// Header options up to the ';' that ends them.
void compile_header_options(Parser& p);

// Statement forms built on the expression compiler. Each is entered with its
// first token current and leaves the last token of its construct current.
void compile_label_definition(Parser& p);
void compile_call(Parser& p);
void compile_goto(Parser& p);
void compile_declaration(Parser& p, TypeCode type);
void compile_while(Parser& p);
void compile_if(Parser& p);
void compile_end(Parser& p);
void compile_else(Parser& p);
void compile_key_list(Parser& p);
void compile_macro_to_key(Parser& p);
void compile_cmd_to_key(Parser& p);
void compile_unassign_key(Parser& p);
void compile_increment(Parser& p, bool up);
void compile_command(Parser& p, const CommandRow& row);
// A simple command's number as an integer constant; error 32 for anything else.
void compile_command_number(Parser& p);
void compile_sysvar_assignment(Parser& p, const SysVarRow& row);
// A syntax error when the current token, whose key is given, is no declared variable.
void compile_variable_assignment(Parser& p, const NameKey& key);

// Reads ":=" and the expression up to ";" and checks its type; the caller
// emits the store. The current token is the name being assigned.
void compile_assignment_tail(Parser& p, TypeCode type);

}  // namespace quorc
