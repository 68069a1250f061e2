// Statement forms and operands that are not part of the language yet. Each
// reports the syntax error that quotes its first token, like any statement
// the compiler does not know.
#include "codegen/type_code.hpp"
#include "driver/errors.hpp"
#include "driver/run_state.hpp"
#include "stmt/statements.hpp"

namespace quorc {

namespace {

void not_yet_in_language(Run& run) { report_error(run, err::kSyntax); }

}  // namespace

void compile_declaration(Run& run, TypeCode) { not_yet_in_language(run); }
void compile_while(Run& run) { not_yet_in_language(run); }
void compile_if(Run& run) { not_yet_in_language(run); }
void compile_end(Run& run) { not_yet_in_language(run); }
void compile_else(Run& run) { not_yet_in_language(run); }
void compile_key_list(Run& run) { not_yet_in_language(run); }
void compile_macro_to_key(Run& run) { not_yet_in_language(run); }
void compile_cmd_to_key(Run& run) { not_yet_in_language(run); }
void compile_unassign_key(Run& run) { not_yet_in_language(run); }
void compile_increment(Run& run, bool) { not_yet_in_language(run); }
bool is_command_name(const Run&) { return false; }
void compile_command(Run& run) { not_yet_in_language(run); }
bool is_sysvar_name(const Run&) { return false; }
void compile_sysvar_assignment(Run& run) { not_yet_in_language(run); }
void compile_variable_assignment(Run& run) { not_yet_in_language(run); }

// No key names are known yet, so every key after TO is unknown.
bool parse_header_key(Run&, std::uint16_t&) { return false; }

}  // namespace quorc
