/*
 * Matches a macro's name against the watched one while on.
 */
#include "parse/debug_watch.hpp"

#include "text/text.hpp"

namespace quorc {

bool watches(const DebugWatch& watch, std::string_view macro_name) {
  return watch.on && same_name(macro_name, watch.macro_name);
}

}  // namespace quorc
