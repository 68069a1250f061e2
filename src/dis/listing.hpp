// The text of a listing: a record's header and variable counts, then one
// line per instruction, each source line that starts a statement above the
// code it produced. Every line ends in CR LF, as the compiler's do. The text
// is appended to one buffer, which goes to the output in blocks.
#pragma once
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diag/diagnostics.hpp"
#include "mac/instructions.hpp"
#include "mac/record.hpp"

namespace quorc::dis {

// A source line shown above the code of the first statement it starts.
struct SourceLine {
  std::uint16_t address = 0;
  Position position;
  std::string text;
};

// What a listing found that decodes as nothing: the macro, the instruction's
// address and its first bytes, and why.
struct DecodeFault {
  std::string macro;
  std::size_t address = 0;
  std::array<std::uint8_t, 2> bytes{};
  std::size_t byte_count = 0;
  std::string_view why;
};

// Text on its way out: appended to `text`, which is handed to `stream` a
// block at a time; without a stream it is all kept.
struct TextSink {
  std::string text;
  std::ostream* stream = nullptr;
};

// Hands the text on to the stream once it holds a block.
void pass_on(TextSink& sink);

// Hands all of it on.
void pass_on_all(TextSink& sink);

// The append forms below add their text at the end of `out`.

// A number in decimal.
void append_decimal(std::string& out, std::uint64_t value);

// A number in upper-case hex, with at least `digits` digits.
void append_hex(std::string& out, std::uint64_t value, std::size_t digits);

// Bytes in hex, a blank between each.
void append_hex_bytes(std::string& out, std::span<const std::uint8_t> bytes);

// What an undecodable instruction is: its first bytes and why.
void append_fault_text(std::string& out, const DecodeFault& fault);
std::string undecodable_text(const mac::Instruction& instruction);

// `$` and four upper-case hex digits, the form -D accepts (more digits for
// an offset in a file that needs them).
void append_address(std::string& out, std::size_t address);
std::string address_text(std::size_t address);

// A string's characters as the language writes a literal: in quotes, with
// | escapes for the quote, the escape character and unprintable bytes.
void append_quoted(std::string& out, std::span<const std::uint8_t> characters);
std::string quoted(std::span<const std::uint8_t> characters);

// A key as the source names it, such as <ALTF1>; its two bytes in hex when
// no key has them.
void append_key(std::string& out, KeyCode key);
std::string key_text(KeyCode key);

// The operands of an instruction as the listing shows them.
void append_operands(std::string& out, const mac::Instruction& instruction);

// The listing of one record, appended to the sink; the faults found go to `faults`.
void list_record(const mac::Record& record, std::span<const SourceLine> lines, TextSink& out,
                 std::vector<DecodeFault>& faults);

}  // namespace quorc::dis
