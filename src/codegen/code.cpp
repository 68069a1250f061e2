#include "codegen/code.hpp"

#include "codegen/emit.hpp"
#include "text/text.hpp"

namespace quorc {

void begin_macro_code(MacroCode& code, std::string_view name) {
  code.header = mac::RecordHead{};
  code.header.name = cut(name, mac::kNameMax);
  MacroTables& tables = code.tables;
  tables.labels.clear();
  tables.fixups.clear();
  tables.variables.clear();
  tables.slot_counts = {};
  for (std::size_t i = 0; i < mac::kCodePrefixBytes; ++i) emit_byte(code, 0);
}

}  // namespace quorc
