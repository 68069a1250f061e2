// The only way into the code buffer: emitters that append and check the
// limit, and patching at earlier positions.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "codegen/code.hpp"
#include "diag/errors.hpp"
#include "lang/opcodes.hpp"

namespace quorc {

// Bytes emitted so far for the current macro, and where the next one goes.
inline std::uint16_t code_position(const MacroCode& code) { return code.header.code_length; }
inline void set_code_position(MacroCode& code, std::uint16_t position) { code.header.code_length = position; }

// Stores a byte at the code position; past the buffer it lands where
// nothing reads it.
inline void store_byte(MacroCode& code, std::uint8_t byte) {
  const std::uint16_t position = code_position(code);
  code.buffer.data()[position] = byte;
  set_code_position(code, static_cast<std::uint16_t>(position + 1u));
}

// Error 29 once the code reaches the limit; bytes past it went to the reserve.
inline void check_code_limit(MacroCode& code) {
  if (static_cast<std::int32_t>(code_position(code)) >= code.limit) fail(code.diag, Error::out_of_memory);
}

// The emitters below are inline: nearly every token emits through them.
inline void emit_byte(MacroCode& code, std::uint8_t byte) {
  store_byte(code, byte);
  check_code_limit(code);
}

// An opcode after its page prefix; a page of 0 is none.
inline void emit_paged(MacroCode& code, std::uint8_t page, std::uint8_t opcode) {
  if (page != 0) emit_byte(code, page);
  emit_byte(code, opcode);
}

// A fixed opcode, after its page prefix when it has one.
inline void emit_op(MacroCode& code, Op op) {
  const OpcodeRow& row = opcode_row(op);
  emit_paged(code, row.page, row.code);
}

// Stores the bytes as store_byte would one by one, in one copy: those past
// the buffer are dropped and the position counts them all. Byte by byte
// where the position would wrap, which sends the rest to the buffer's start.
inline void store_bytes(MacroCode& code, std::span<const std::uint8_t> bytes) {
  const std::size_t position = code_position(code);
  if (position + bytes.size() > 0xFFFFu) {
    for (const std::uint8_t byte : bytes) store_byte(code, byte);
    return;
  }
  const std::size_t stored = std::min(bytes.size(), code.buffer_size - std::min(position, code.buffer_size));
  if (stored != 0) std::memcpy(code.buffer.data() + position, bytes.data(), stored);
  set_code_position(code, static_cast<std::uint16_t>(position + bytes.size()));
}

// A few bytes at once, with one limit check: a check after the last byte
// reports as one after each would, since the position only grows and the
// limit's error is reported once.
template <std::size_t N>
inline void emit_bytes(MacroCode& code, const std::array<std::uint8_t, N>& bytes) {
  // In a copy of a size known here: every position has a place, so only a
  // wrap goes the slower way.
  if (const std::size_t position = code_position(code); position + N <= 0xFFFFu) {
    std::memcpy(code.buffer.data() + position, bytes.data(), N);
    set_code_position(code, static_cast<std::uint16_t>(position + N));
  } else {
    store_bytes(code, bytes);
  }
  check_code_limit(code);
}

// An opcode after its page prefix, then its operand's bytes, with one limit
// check.
template <std::size_t N>
inline void emit_paged_with(MacroCode& code, std::uint8_t page, std::uint8_t opcode, const std::array<std::uint8_t, N>& operand) {
  if (page != 0) {
    std::array<std::uint8_t, N + 2> bytes{page, opcode};
    std::copy(operand.begin(), operand.end(), bytes.begin() + 2);
    return emit_bytes(code, bytes);
  }
  std::array<std::uint8_t, N + 1> bytes{opcode};
  std::copy(operand.begin(), operand.end(), bytes.begin() + 1);
  emit_bytes(code, bytes);
}

// A fixed opcode and its operand's bytes.
template <std::size_t N>
inline void emit_op_with(MacroCode& code, Op op, const std::array<std::uint8_t, N>& operand) {
  const OpcodeRow& row = opcode_row(op);
  emit_paged_with(code, row.page, row.code, operand);
}

// A word's bytes as the code holds them: low byte first.
constexpr std::array<std::uint8_t, 2> word_bytes(std::uint16_t word) {
  return {static_cast<std::uint8_t>(word & 0xFFu), static_cast<std::uint8_t>(word >> 8u)};
}

// The bytes of a 64-bit value, low byte first, taken whole from its
// register where the machine stores it so.
constexpr std::array<std::uint8_t, 8> long_word_bytes(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return std::bit_cast<std::array<std::uint8_t, 8>>(word);
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
  return bytes;
}

// Low byte first.
void emit_word(MacroCode& code, std::uint16_t word);
// The characters of the string, without a length byte.
void emit_text_bytes(MacroCode& code, std::string_view text);
// An integer constant in its shortest form: one, two or four bytes.
void emit_int_const(MacroCode& code, std::int32_t value);

// Writes a word over two bytes emitted earlier (jump targets, label numbers).
void patch_word(MacroCode& code, std::uint16_t position, std::uint16_t word);
// The word stored at an earlier position.
std::uint16_t read_word(const MacroCode& code, std::uint16_t position);
}  // namespace quorc
