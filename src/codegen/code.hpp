// The code of the macro being compiled: its record head, the code buffer that
// every macro of the run reuses, and the macro's labels, references and
// variables. The head's code length is the code position. Errors (a full
// buffer or table, an unknown label) go to the diagnostics; the code knows
// nothing of tokens or of the run's settings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "codegen/macro_tables.hpp"
#include "diag/diagnostics.hpp"
#include "mac/record.hpp"

namespace quorc {

// Every code position a 16-bit count can name has a place in the storage,
// so that a byte is stored without a test; the CodeBuffer is its first
// `buffer_size` places, and a byte that lands past them counts for nothing.
inline constexpr std::size_t kCodePositions = std::size_t{1} << 16;

struct MacroCode {
  Diagnostics& diag;
  mac::RecordHead header{};
  std::vector<std::uint8_t> buffer{};  // kCodePositions places once a buffer is set
  std::size_t buffer_size = 0;         // the CodeBuffer's, chosen at start-up
  std::int32_t limit = 0;              // error 29 once the code reaches it; the buffer less its reserve
  MacroTables tables{};
};

// Gives the code a CodeBuffer of `size` bytes, all zero, and the limit
// that leaves its reserve free.
void set_code_buffer(MacroCode& code, std::uint16_t size, std::int32_t limit);

// The CodeBuffer's bytes.
inline std::span<const std::uint8_t> code_buffer(const MacroCode& code) {
  return std::span<const std::uint8_t>(code.buffer).first(code.buffer_size);
}

// The statements' code: the buffer after the code prefix, up to the code
// position, which stays inside the buffer unless error 29 was reported.
std::span<const std::uint8_t> statements_code(const MacroCode& code);

// Starts the code of a new macro: its head holds the name and nothing else,
// its tables are empty, and the code prefix is emitted as zeros, to be
// filled in at the end.
void begin_macro_code(MacroCode& code, std::string_view name);

}  // namespace quorc
