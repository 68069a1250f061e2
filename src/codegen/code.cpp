/*
 * Sets up the code buffer, starts each macro in it and hands out its statements; set_code_buffer
 * comes first, because begin_macro_code already stores the prefix through the emitter.
 */
#include "codegen/code.hpp"

#include <algorithm>

#include "codegen/emit.hpp"
#include "codegen/variables.hpp"
#include "text/text.hpp"

namespace quorc {

void begin_macro_code(MacroCode& code, std::string_view name) {
  code.header = mac::RecordHead{};
  code.header.name = cut(name, mac::kNameMax);
  release_macro_tables(code);
  MacroTables& tables = code.tables;
  tables.fixups.clear();
  tables.fixup_places.clear();
  tables.slot_counts = {};
  for (std::size_t i = 0; i < mac::kCodePrefixBytes; ++i) emit_byte(code, 0);
}

void set_code_buffer(MacroCode& code, std::uint16_t size, std::int32_t limit) {
  code.buffer.assign(kCodePositions, 0);
  code.buffer_size = size;
  code.limit = limit;
}

std::span<const std::uint8_t> statements_code(const MacroCode& code) {
  // Cut to the buffer, which the position can overrun; begin is then cut to end, so code shorter
  // than the prefix gives an empty span.
  const std::size_t end = std::min<std::size_t>(code.header.code_length, code.buffer_size);
  const std::size_t begin = std::min(mac::kCodePrefixBytes, end);
  return code_buffer(code).subspan(begin, end - begin);
}

}  // namespace quorc
