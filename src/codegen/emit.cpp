#include "codegen/emit.hpp"

#include "diag/errors.hpp"
#include "driver/run_state.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// Stores a byte at the code position unless it would fall past the buffer.
void store_byte(Run& run, std::uint8_t byte) {
  const std::uint16_t position = code_position(run);
  if (position < run.macro.code.size()) run.macro.code[position] = byte;
  set_code_position(run, static_cast<std::uint16_t>(position + 1u));
}

// Error 29 once the code reaches the limit; bytes past it went to the reserve.
void check_code_limit(Run& run) {
  if (static_cast<std::int32_t>(code_position(run)) >= run.budget.code_limit) {
    report_error(run, Error::out_of_memory);
  }
}

std::uint8_t low_byte(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFFu); }

}  // namespace

std::uint16_t code_position(const Run& run) { return run.macro.header.code_length; }

void set_code_position(Run& run, std::uint16_t position) { run.macro.header.code_length = position; }

void emit_byte(Run& run, std::uint8_t byte) {
  store_byte(run, byte);
  check_code_limit(run);
}

void emit_paged(Run& run, std::uint8_t page, std::uint8_t code) {
  if (page != 0) emit_byte(run, page);
  emit_byte(run, code);
}

void emit_op(Run& run, Op op) {
  const OpcodeRow& row = opcode_row(op);
  emit_paged(run, row.page, row.code);
}

void emit_word(Run& run, std::uint16_t word) {
  store_byte(run, low_byte(word));
  store_byte(run, low_byte(word >> 8u));
  check_code_limit(run);
}

void emit_text_bytes(Run& run, std::string_view text) {
  for (const char c : text) store_byte(run, static_cast<std::uint8_t>(c));
  check_code_limit(run);
}

void emit_int_const(Run& run, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  if (value >= 0 && value <= 0xFF) {
    emit_op(run, Op::byte_constant);
    emit_byte(run, low_byte(bits));
  } else if (value >= 0 && value <= 0xFFFF) {
    emit_op(run, Op::word_constant);
    emit_word(run, static_cast<std::uint16_t>(bits));
  } else {
    emit_op(run, Op::dword_constant);
    for (unsigned shift = 0; shift < 32; shift += 8) emit_byte(run, low_byte(bits >> shift));
  }
}

void patch_byte(Run& run, std::uint16_t position, std::uint8_t byte) {
  if (position < run.macro.code.size()) run.macro.code[position] = byte;
}

void patch_word(Run& run, std::uint16_t position, std::uint16_t word) {
  patch_byte(run, position, low_byte(word));
  patch_byte(run, static_cast<std::uint16_t>(position + 1u), low_byte(word >> 8u));
}

std::uint16_t read_word(const Run& run, std::uint16_t position) {
  const auto& code = run.macro.code;
  const std::size_t high = position + 1u;
  if (high >= code.size()) return 0;
  return static_cast<std::uint16_t>(code[position] | (code[high] << 8u));
}


}  // namespace quorc
