// Statement forms and operands that are not part of the language yet. A
// statement reports the syntax error that quotes its first token, like any
// statement the compiler does not know; a name is no operand.
#include "codegen/type_code.hpp"
#include "driver/errors.hpp"
#include "driver/run_state.hpp"
#include "expr/expression.hpp"
#include "stmt/statements.hpp"

namespace quorc {

namespace {

void not_yet_in_language(Run& run) { report_error(run, err::kSyntax); }

}  // namespace

void compile_key_list(Run& run) { not_yet_in_language(run); }
void compile_macro_to_key(Run& run) { not_yet_in_language(run); }
void compile_cmd_to_key(Run& run) { not_yet_in_language(run); }
void compile_unassign_key(Run& run) { not_yet_in_language(run); }


// No key names are known yet, so every key after TO is unknown.
bool parse_header_key(Run&, std::uint16_t&) { return false; }

}  // namespace quorc
