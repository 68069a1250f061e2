#include "parse/debug_watch.hpp"

#include "codegen/emit.hpp"
#include "parse/parser.hpp"
#include "text/text.hpp"

namespace quorc {

bool watches(const DebugWatch& watch, std::string_view macro_name) {
  return watch.on && same_text(macro_name, watch.macro_name);
}

void check_debug_pc(Parser& p) {
  if (p.macro.watched && code_position(p.code) >= p.watch.pc) report(p.diag, Error::runtime_error_found);
}

}  // namespace quorc
