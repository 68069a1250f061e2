// The statement compiler: one macro body from its header options to
// END_MACRO, and the statement forms the statement loop hands out.
#pragma once
#include <cstdint>

#include "lang/types.hpp"

namespace quorc {

struct Run;

// Compiles the macro after its name: header options, statements, and the
// end of the macro. True when no error was reported.
bool compile_macro_body(Run& run);

// Header options up to the ';' that ends them.
void compile_header_options(Run& run);

// Statement forms built on the expression compiler. Each is entered with its
// first token current and leaves the last token of its construct current.
void compile_label_definition(Run& run);
void compile_call(Run& run);
void compile_goto(Run& run);
void compile_declaration(Run& run, TypeCode type);
void compile_while(Run& run);
void compile_if(Run& run);
void compile_end(Run& run);
void compile_else(Run& run);
void compile_key_list(Run& run);
void compile_macro_to_key(Run& run);
void compile_cmd_to_key(Run& run);
void compile_unassign_key(Run& run);
void compile_increment(Run& run, bool up);
bool is_command_name(const Run& run);
void compile_command(Run& run);
// A simple command's number as an integer constant; false for anything else.
bool compile_command_number(Run& run);
bool is_sysvar_name(const Run& run);
void compile_sysvar_assignment(Run& run);
bool is_variable_name(const Run& run);
void compile_variable_assignment(Run& run);

// Reads ":=" and the expression up to ";", checks its type and emits the
// store: `code`, after its page prefix when that is not 0. The current token
// is the name being assigned.
void compile_assignment_tail(Run& run, TypeCode type, std::uint8_t prefix, std::uint8_t code);

}  // namespace quorc
