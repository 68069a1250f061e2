// The only way into the code buffer: emitters that append and check the
// limit, and patching at earlier positions.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "lang/opcodes.hpp"

namespace quorc {

struct MacroCode;

// Bytes emitted so far for the current macro, and where the next one goes.
std::uint16_t code_position(const MacroCode& code);
void set_code_position(MacroCode& code, std::uint16_t position);

void emit_byte(MacroCode& code, std::uint8_t byte);
// An opcode after its page prefix; a page of 0 is none.
void emit_paged(MacroCode& code, std::uint8_t page, std::uint8_t opcode);
// A fixed opcode, after its page prefix when it has one.
void emit_op(MacroCode& code, Op op);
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
