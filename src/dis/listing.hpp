// The text of a listing: a record's header and variable counts, then one
// line per instruction, each source line that starts a statement above the
// code it produced. Every line ends in CR LF, as the compiler's do.
#pragma once
#include <cstdint>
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

// What a listing found that decodes as nothing: the macro and the instruction.
struct DecodeFault {
  std::string macro;
  std::size_t address = 0;
  std::string what;
};

// Bytes in hex, a blank between each.
std::string hex_bytes(std::span<const std::uint8_t> bytes);

// What an undecodable instruction is: its first bytes and why.
std::string undecodable_text(const mac::Instruction& instruction);

// `$` and four upper-case hex digits, the form -D accepts.
std::string address_text(std::size_t address);

// A string's characters as the language writes a literal: in quotes, with
// | escapes for the quote, the escape character and unprintable bytes.
std::string quoted(std::span<const std::uint8_t> characters);

// A key as the source names it, such as <ALTF1>; its two bytes in hex when
// no key has them.
std::string key_text(KeyCode key);

// The operands of an instruction as the listing shows them.
std::string operand_text(const mac::Instruction& instruction);

// The listing of one record, appended to `out`; the faults found go to `faults`.
void list_record(const mac::Record& record, std::span<const SourceLine> lines, std::string& out,
                 std::vector<DecodeFault>& faults);

}  // namespace quorc::dis
