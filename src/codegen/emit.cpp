/*
 * Appends strings, words and integer constants at the code position, and reads or rewrites words
 * already emitted without moving it.
 */
#include "codegen/emit.hpp"

#include "codegen/code.hpp"
#include "diag/errors.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

std::uint8_t low_byte(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFFu); }

// Writes a byte over one emitted earlier.
void patch_byte(MacroCode& code, std::uint16_t position, std::uint8_t byte) {
  // A position past the buffer is skipped, since bytes emitted there count for nothing either.
  if (position < code.buffer_size) code.buffer[position] = byte;
}

}  // namespace

void emit_text_bytes(MacroCode& code, std::string_view text) {
  store_bytes(code, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  check_code_limit(code);
}

void emit_word(MacroCode& code, std::uint16_t word) { emit_bytes(code, word_bytes(word)); }

void emit_int_const(MacroCode& code, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  // Negative values fail both range tests and take four bytes: 200 goes out as C8, 300 as 2C 01
  // and -1 as FF FF FF FF, each after its opcode.
  if (value >= 0 && value <= 0xFF) {
    emit_op_with(code, Op::byte_constant, std::array{low_byte(bits)});
  } else if (value >= 0 && value <= 0xFFFF) {
    emit_op_with(code, Op::word_constant, word_bytes(static_cast<std::uint16_t>(bits)));
  } else {
    emit_op_with(code, Op::dword_constant,
                 std::array{low_byte(bits), low_byte(bits >> 8u), low_byte(bits >> 16u), low_byte(bits >> 24u)});
  }
}


void patch_word(MacroCode& code, std::uint16_t position, std::uint16_t word) {
  patch_byte(code, position, low_byte(word));
  patch_byte(code, static_cast<std::uint16_t>(position + 1u), low_byte(word >> 8u));
}

std::uint16_t read_word(const MacroCode& code, std::uint16_t position) {
  const std::span<const std::uint8_t> bytes = code_buffer(code);
  // Not narrowed to 16 bits, so 0xFFFF gives 65536 instead of wrapping to 0; a word not wholly
  // inside the buffer reads as 0.
  const std::size_t high = position + 1u;
  if (high >= bytes.size()) return 0;
  return static_cast<std::uint16_t>(bytes[position] | (bytes[high] << 8u));
}


}  // namespace quorc
