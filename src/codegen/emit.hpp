// The only way into the code buffer: emitters that append and check the
// limit, and patching at earlier positions.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "lang/opcodes.hpp"

namespace quorc {

struct Run;

// Bytes emitted so far for the current macro, and where the next one goes.
std::uint16_t code_position(const Run& run);
void set_code_position(Run& run, std::uint16_t position);

void emit_byte(Run& run, std::uint8_t byte);
// An opcode after its page prefix; a page of 0 is none.
void emit_paged(Run& run, std::uint8_t page, std::uint8_t code);
// A fixed opcode, after its page prefix when it has one.
void emit_op(Run& run, Op op);
// Low byte first.
void emit_word(Run& run, std::uint16_t word);
// The characters of the string, without a length byte.
void emit_text_bytes(Run& run, std::string_view text);
// An integer constant in its shortest form: one, two or four bytes.
void emit_int_const(Run& run, std::int32_t value);

// Writes a word over two bytes emitted earlier (jump targets, label numbers).
void patch_word(Run& run, std::uint16_t position, std::uint16_t word);
// The word stored at an earlier position.
std::uint16_t read_word(const Run& run, std::uint16_t position);
// Writes a byte over one emitted earlier (the code prefix).
void patch_byte(Run& run, std::uint16_t position, std::uint8_t byte);

}  // namespace quorc
