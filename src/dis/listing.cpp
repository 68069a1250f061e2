#include "dis/listing.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "lang/header_options.hpp"
#include "lang/keys.hpp"
#include "lang/literals.hpp"
#include "lang/types.hpp"

namespace quorc::dis {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kBytesPerLine = 6;
constexpr std::size_t kBytesColumn = 3 * kBytesPerLine + 1;  // "xx " each, and a blank
constexpr std::size_t kMnemonicColumn = 16;
constexpr std::string_view kNoMeaning = "???";
constexpr int kRealDigits = 12;  // a 6-byte real's 39-bit fraction shows in 12 digits

// A byte as two upper-case hex digits.
std::string hex_byte(std::uint8_t byte) {
  std::array<char, 3> text{};
  std::snprintf(text.data(), text.size(), "%02X", byte);
  return text.data();
}

// The text filled with blanks to a column's width.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// One listing line, without trailing blanks.
void add_line(std::string& out, std::string_view text) {
  out.append(text.substr(0, text.find_last_not_of(' ') + 1));
  out.append(kLineEnd);
}

// A real as a decimal number that always shows its point.
std::string real_text(const Real6& real) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), decode_real(real),
                                    std::chars_format::general, kRealDigits);
  std::string value(text.data(), result.ptr);
  if (value.find_first_of(".e") == std::string::npos) value += ".0";
  return value;
}

// A byte inside a string literal: printable ASCII stays itself.
bool plain_character(std::uint8_t c) { return c >= 0x20 && c < 0x7F && c != kStringQuote && c != kStringEscape; }

// A variable by its slot, as the code names it.
std::string slot_text(std::uint32_t slot) { return "slot " + std::to_string(slot); }

// The operands of a fixed opcode.
std::string fixed_operand_text(const mac::Instruction& ins) {
  switch (ins.opcode->op) {
    case Op::byte_constant:
    case Op::word_constant: return std::to_string(ins.value);
    case Op::dword_constant: return std::to_string(static_cast<std::int32_t>(ins.value));
    case Op::call:
    case Op::jump:
    case Op::jump_if_false: return address_text(ins.value);
    case Op::string_constant: return quoted(ins.text);
    case Op::read_real: return ins.real ? real_text(*ins.real) : slot_text(ins.value);
    case Op::key_list: {
      std::string keys;
      for (std::size_t i = 0; i + 1 < ins.text.size(); i += 2) keys += key_text({ins.text[i], ins.text[i + 1]});
      return keys + " end " + address_text(ins.value);
    }
    // These show a slot when they have a byte operand, else nothing.
    case Op::end_of_code:
    case Op::read_integer:
    case Op::store_integer:
    case Op::read_string:
    case Op::store_string:
    case Op::end_macro:
    case Op::store_real:
    case Op::read_character:
    case Op::store_character:
    case Op::editor_command:
    case Op::increment:
    case Op::decrement:
    case Op::page_f0:
    case Op::page_f1:
    case Op::page_f2:
    case Op::page_f3:
    case Op::page_f6:
    case Op::macro_to_key:
    case Op::cmd_to_key:
    case Op::unassign_key:
    case Op::segment:
    case Op::offset: break;
  }
  return ins.opcode->operands == Operands::byte ? slot_text(ins.value) : std::string();
}

// The name of an instruction's row.
std::string mnemonic(const mac::Instruction& ins) {
  using enum mac::InstructionKind;
  switch (ins.kind) {
    case opcode: return std::string(ins.opcode->name);
    case simple_command:
    case command: return std::string(ins.command->name);
    case function: return std::string(ins.function->name);
    case sysvar_read:
    case sysvar_write: return std::string(ins.sysvar->name);
    case binary_operator: return std::string(ins.binary_operator->name);
    case undecodable: break;
  }
  return std::string(kNoMeaning);
}

// The mode by its header option name, else its number.
std::string mode_text(std::uint8_t mode) {
  for (const ModeOption& option : kModeOptions) {
    if (option.mode == mode) return std::string(option.name);
  }
  return std::to_string(mode);
}

// The flags by their header option names; bits no option has in hex.
std::string flags_text(std::uint8_t flags) {
  std::string text;
  std::uint8_t named = 0;
  for (const FlagOption& option : kFlagOptions) {
    if ((flags & option.bit) == 0) continue;
    named = static_cast<std::uint8_t>(named | option.bit);
    text += (text.empty() ? "" : " ") + std::string(option.name);
  }
  if (const auto rest = static_cast<std::uint8_t>(flags & ~named); rest != 0) {
    text += (text.empty() ? "$" : " $") + hex_byte(rest);
  }
  return text.empty() ? "none" : text;
}

// The header and the variable counts, a line each.
void list_head(const mac::RecordHead& head, std::string& out) {
  add_line(out, "MACRO " + head.name);
  const std::string key = head.key == KeyCode{} ? "none" : key_text(head.key);
  add_line(out, "  key        " + key + "  " + hex_bytes(std::array{head.key.character, head.key.scan}));
  add_line(out, "  mode       " + mode_text(head.mode));
  add_line(out, "  flags      " + flags_text(head.flags));
  add_line(out, "  code       " + std::to_string(head.code_length) + " bytes");
  std::string counts;
  for (std::size_t i = 0; i < mac::kVariableCountTypes.size(); ++i) {
    counts += (i == 0 ? "" : ", ") + std::string(type_name(mac::kVariableCountTypes[i])) + " " +
              std::to_string(head.variable_counts[i]);
  }
  add_line(out, "  variables  " + counts);
}

// One instruction: its first bytes beside its mnemonic, the rest of its
// bytes on lines of their own.
void list_instruction(const mac::Instruction& ins, std::string& out) {
  const std::span<const std::uint8_t> bytes = ins.bytes;
  const std::size_t first = std::min(bytes.size(), kBytesPerLine);
  add_line(out, address_text(ins.address) + "  " + padded(hex_bytes(bytes.first(first)), kBytesColumn) +
                    padded(mnemonic(ins), kMnemonicColumn) + operand_text(ins));
  for (std::size_t at = first; at < bytes.size(); at += kBytesPerLine) {
    add_line(out, address_text(ins.address + at) + "  " +
                      hex_bytes(bytes.subspan(at, std::min(kBytesPerLine, bytes.size() - at))));
  }
}

// The source lines whose statements begin at or before `address` and were not shown yet.
void list_source_lines(std::span<const SourceLine> lines, std::size_t& next, std::size_t address, std::string& out) {
  for (; next < lines.size() && lines[next].address <= address; ++next) {
    add_line(out, "; " + std::to_string(lines[next].position.line) + ": " + lines[next].text);
  }
}

}  // namespace

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += hex_byte(byte);
  }
  return text;
}

std::string undecodable_text(const mac::Instruction& ins) {
  return hex_bytes(ins.bytes.first(std::min<std::size_t>(ins.bytes.size(), 2))) + " " + std::string(ins.fault);
}

std::string address_text(std::size_t address) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "$%04zX", address);
  return text.data();
}

std::string quoted(std::span<const std::uint8_t> characters) {
  std::string text(1, kStringQuote);
  bool after_escape = false;  // a digit right after |NNN would join its number
  for (const std::uint8_t c : characters) {
    const bool digit = c >= '0' && c <= '9';
    if (plain_character(c) && !(after_escape && digit)) {
      text += static_cast<char>(c);
      after_escape = false;
    } else if (c == kStringEscape) {
      text += "||";
      after_escape = false;
    } else {
      text += kStringEscape + std::to_string(c);
      after_escape = true;
    }
  }
  return text + kStringQuote;
}

std::string key_text(KeyCode key) {
  const std::optional<NamedKey> named = find_key_by_code(key);
  if (!named) return "<$" + hex_byte(key.character) + hex_byte(key.scan) + ">";
  std::string_view prefix;
  for (const KeyPrefix& option : kKeyPrefixes) {
    if (option.combination == named->combination) prefix = option.text;
  }
  std::string name(named->row->name);
  // A lone capital names the key with Shift; the plain letter is written small.
  if (named->combination == Combination::plain && name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
  }
  return "<" + std::string(prefix) + name + ">";
}

std::string operand_text(const mac::Instruction& ins) {
  using enum mac::InstructionKind;
  switch (ins.kind) {
    case opcode: return fixed_operand_text(ins);
    case sysvar_read: return "read";
    case sysvar_write: return "assign";
    case binary_operator: return std::string(type_name(ins.binary_operator->operand));
    case undecodable: return std::string(ins.fault);
    case simple_command:
    case command:
    case function: break;
  }
  return {};
}

void list_record(const mac::Record& record, std::span<const SourceLine> lines, std::string& out,
                 std::vector<DecodeFault>& faults) {
  list_head(record.head, out);
  std::size_t next_line = 0;
  for (const mac::Instruction& ins : mac::decode_instructions(record.code)) {
    list_source_lines(lines, next_line, ins.address, out);
    list_instruction(ins, out);
    if (ins.kind == mac::InstructionKind::undecodable) {
      faults.push_back({record.head.name, ins.address, undecodable_text(ins)});
    }
  }
}

}  // namespace quorc::dis
