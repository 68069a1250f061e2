#include "parse/debug_watch.hpp"

#include "codegen/emit.hpp"
#include "driver/run_state.hpp"
#include "text/text.hpp"

namespace quorc {

void check_debug_pc(Run& run) {
  RunSettings& settings = run.settings;
  if (!settings.debug_mode) return;
  if (!same_text(run.code.header.name, settings.debug_macro_name)) return;
  if (code_position(run.code) < settings.debug_pc) return;
  report_error(run, Error::runtime_error_found);
  settings.debug_mode = false;
}

}  // namespace quorc
