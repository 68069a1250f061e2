#include "dis/listing.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "dis/real_text.hpp"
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
constexpr std::size_t kAddressDigits = 4;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
// The text handed on to the stream at a time: large enough that writing
// costs little beside the formatting, small enough to stay in the caches.
constexpr std::size_t kBlock = std::size_t{1} << 16;

// Writes `value` in upper-case hex, with at least `digits` digits, at `to`;
// answers the count written, at most 16.
std::size_t put_hex(char* to, std::uint64_t value, std::size_t digits) {
  const std::size_t count = std::max(digits, (static_cast<std::size_t>(std::bit_width(value)) + 3) / 4);
  for (std::size_t i = count; i > 0; --i, value >>= 4u) to[i - 1] = kHexDigits[value & 0xFu];
  return count;
}

// The two hex digits of every byte, for the bytes column.
constexpr auto kHexPairs = [] {
  std::array<char, 2 * 256> pairs{};
  for (std::size_t i = 0; i < 256; ++i) {
    pairs[2 * i] = kHexDigits[i >> 4u];
    pairs[2 * i + 1] = kHexDigits[i & 0xFu];
  }
  return pairs;
}();

// Each byte as a blank and its two hex digits, in four characters.
constexpr auto kBlankAndHexPairs = [] {
  std::array<std::array<char, 4>, 256> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {' ', kHexPairs[2 * i], kHexPairs[2 * i + 1], ' '};
  return pairs;
}();

// A byte as two upper-case hex digits.
void append_hex_byte(std::string& out, std::uint8_t byte) {
  std::array<char, 2> digits{};
  out.append(digits.data(), put_hex(digits.data(), byte, digits.size()));
}

// The columns every line of an instruction starts with, at `to`: the
// address, two blanks and the bytes, a blank between each; answers the
// count written, at most kCodeColumns.
constexpr std::size_t kAddressColumns = 1 + kAddressDigits + 2;
constexpr std::size_t kCodeColumns = kAddressColumns + kBytesColumn;
std::size_t put_code_columns(char* to, std::size_t address, std::span<const std::uint8_t> bytes) {
  to[0] = '$';
  std::size_t at = 1;
  if (address <= 0xFFFF) {
    // Four digits, the most frequent case, as two pairs.
    std::copy_n(kHexPairs.data() + 2 * (address >> 8u), 2, to + 1);
    std::copy_n(kHexPairs.data() + 2 * (address & 0xFFu), 2, to + 3);
    at += kAddressDigits;
  } else {
    at += put_hex(to + 1, address, kAddressDigits);
  }
  to[at++] = ' ';
  // Each byte as a blank and its two digits, moved as four characters: the
  // fourth is written over by the next byte's, or left past the end.
  for (const std::uint8_t byte : bytes) {
    std::memcpy(to + at, kBlankAndHexPairs[byte].data(), 4);
    at += 3;
  }
  return at;
}

// Ends the line that began at `from`, without its trailing blanks.
void end_line(std::string& out, std::size_t from) {
  std::size_t end = out.size();
  while (end > from && out[end - 1] == ' ') --end;
  if (end != out.size()) out.resize(end);
  out.append(kLineEnd);
}

// A byte inside a string literal: printable ASCII stays itself.
bool plain_character(std::uint8_t c) { return c >= 0x20 && c < 0x7F && c != kStringQuote && c != kStringEscape; }

// Characters written where there is room known to be enough for them.
struct Chars {
  char* at;
  void put(char c) { *at++ = c; }
  void put(std::string_view text) { at = std::copy(text.begin(), text.end(), at); }
};

// A number in decimal, at most 20 digits.
void put_decimal(Chars& out, std::uint64_t value) {
  std::size_t count = 1;
  for (std::uint64_t rest = value; rest >= 10; rest /= 10) ++count;
  out.at += count;
  write_digits(value, out.at);
}

// `$` and at least four upper-case hex digits.
void put_address(Chars& out, std::size_t address) {
  out.put('$');
  out.at += put_hex(out.at, address, kAddressDigits);
}

// A variable by its slot, as the code names it.
void put_slot(Chars& out, std::uint32_t slot) {
  out.put("slot ");
  put_decimal(out, slot);
}

// A signed number in decimal.
void put_signed(Chars& out, std::int32_t value) {
  if (value < 0) out.put('-');
  put_decimal(out, value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                             : static_cast<std::uint64_t>(value));
}

// The operands of an instruction that take few characters: all but those
// of a string constant and a key list, and a fault of a long text, which
// long_operands tells.
constexpr std::size_t kShortOperands = 48;
static_assert(kShortOperands >= kLongestRealText && kShortOperands >= 1 + 2 * sizeof(std::size_t));
// Room for the short operands and what a real's writer may fill after them.
constexpr std::size_t kShortOperandsRoom = kShortOperands + kRealTextSlack;

bool long_operands(const mac::Instruction& ins) {
  if (ins.kind == mac::InstructionKind::undecodable) return ins.fault.size() > kShortOperands;
  return ins.kind == mac::InstructionKind::opcode &&
         (ins.opcode->op == Op::string_constant || ins.opcode->op == Op::key_list);
}

// The operands of a fixed opcode but a string constant or a key list.
void put_fixed_operands(Chars& out, const mac::Instruction& ins) {
  switch (ins.opcode->op) {
    case Op::byte_constant:
    case Op::word_constant: put_decimal(out, ins.value); return;
    case Op::dword_constant: put_signed(out, static_cast<std::int32_t>(ins.value)); return;
    case Op::call:
    case Op::jump:
    case Op::jump_if_false: put_address(out, ins.value); return;
    case Op::read_real:
      if (ins.real) {
        out.at += put_real(out.at, *ins.real);
      } else {
        put_slot(out, ins.value);
      }
      return;
    case Op::string_constant:
    case Op::key_list: return;  // long_operands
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
  if (ins.opcode->operands == Operands::byte) put_slot(out, ins.value);
}

// The operands of an instruction that takes few characters for them.
void put_short_operands(Chars& out, const mac::Instruction& ins) {
  using enum mac::InstructionKind;
  switch (ins.kind) {
    case opcode: put_fixed_operands(out, ins); return;
    case sysvar_read: out.put("read"); return;
    case sysvar_write: out.put("assign"); return;
    case binary_operator: out.put(type_name(ins.binary_operator->operand)); return;
    case undecodable: out.put(ins.fault); return;
    case simple_command:
    case command:
    case function: break;
  }
}

// The operands of a string constant or a key list.
void append_long_operands(std::string& out, const mac::Instruction& ins) {
  if (ins.kind != mac::InstructionKind::opcode) {
    out.append(ins.fault);
  } else if (ins.opcode->op == Op::string_constant) {
    append_quoted(out, ins.text);
  } else {
    for (std::size_t i = 0; i + 1 < ins.text.size(); i += 2) append_key(out, {ins.text[i], ins.text[i + 1]});
    out.append(" end ");
    append_address(out, ins.value);
  }
}

// The name of an instruction's row.
std::string_view mnemonic(const mac::Instruction& ins) {
  using enum mac::InstructionKind;
  switch (ins.kind) {
    case opcode: return ins.opcode->name;
    case simple_command:
    case command: return ins.command->name;
    case function: return ins.function->name;
    case sysvar_read:
    case sysvar_write: return ins.sysvar->name;
    case binary_operator: return ins.binary_operator->name;
    case undecodable: break;
  }
  return kNoMeaning;
}

// The mode by its header option name, else its number.
void append_mode(std::string& out, std::uint8_t mode) {
  for (const ModeOption& option : kModeOptions) {
    if (option.mode == mode) {
      out.append(option.name);
      return;
    }
  }
  append_decimal(out, mode);
}

// The flags by their header option names; bits no option has in hex.
void append_flags(std::string& out, std::uint8_t flags) {
  const std::size_t from = out.size();
  std::uint8_t named = 0;
  for (const FlagOption& option : kFlagOptions) {
    if ((flags & option.bit) == 0) continue;
    named = static_cast<std::uint8_t>(named | option.bit);
    if (out.size() > from) out.push_back(' ');
    out.append(option.name);
  }
  if (const auto rest = static_cast<std::uint8_t>(flags & ~named); rest != 0) {
    out.append(out.size() > from ? " $" : "$");
    append_hex_byte(out, rest);
  }
  if (out.size() == from) out.append("none");
}

// The header and the variable counts, a line each.
void list_head(const mac::RecordHead& head, std::string& out) {
  std::size_t from = out.size();
  out.append("MACRO ").append(head.name);
  end_line(out, from);
  from = out.size();
  out.append("  key        ");
  if (head.key == KeyCode{}) {
    out.append("none");
  } else {
    append_key(out, head.key);
  }
  out.append("  ");
  append_hex_bytes(out, std::array{head.key.character, head.key.scan});
  end_line(out, from);
  from = out.size();
  out.append("  mode       ");
  append_mode(out, head.mode);
  end_line(out, from);
  from = out.size();
  out.append("  flags      ");
  append_flags(out, head.flags);
  end_line(out, from);
  from = out.size();
  out.append("  code       ");
  append_decimal(out, head.code_length);
  out.append(" bytes");
  end_line(out, from);
  from = out.size();
  out.append("  variables  ");
  for (std::size_t i = 0; i < mac::kVariableCountTypes.size(); ++i) {
    if (i > 0) out.append(", ");
    out.append(type_name(mac::kVariableCountTypes[i])).push_back(' ');
    append_decimal(out, head.variable_counts[i]);
  }
  end_line(out, from);
}

// The longest name of a row, which stands in the mnemonic column.
constexpr std::size_t kLongestMnemonic = [] {
  std::size_t longest = kNoMeaning.size();
  const auto fit = [&longest](const auto& table) {
    for (const auto& row : table) longest = std::max(longest, row.name.size());
  };
  fit(kOpcodeTable);
  fit(kCommandTable);
  fit(kFunctionTable);
  fit(kSysVarTable);
  fit(kOperatorTable);
  return longest;
}();

// Blanks enough to fill the bytes column after the bytes of a line, or the
// mnemonic column after a mnemonic.
constexpr std::string_view kBlankField = "                        ";
static_assert(kBlankField.size() >= kBytesColumn && kBlankField.size() >= kMnemonicColumn);

// Ends the line made in `line` up to `end` without its trailing blanks and
// adds it to the text.
void add_line(std::string& out, const char* line, char* end) {
  while (end > line && end[-1] == ' ') --end;
  end = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
  out.append(line, static_cast<std::size_t>(end - line));
}

// One instruction: its first bytes beside its mnemonic, the rest of its
// bytes on lines of their own. Each line is made in place and added at
// once, but for operands that can be long, which are added to the text.
void list_instruction(const mac::Instruction& ins, std::string& out) {
  const std::span<const std::uint8_t> bytes = ins.bytes;
  const std::size_t first = std::min(bytes.size(), kBytesPerLine);
  // Room for the columns, a blank field written whole over what follows
  // them, the mnemonic, and the operands. Only what is written is read.
  std::array<char, 2 * sizeof(std::size_t) + kCodeColumns + kBlankField.size() + kLongestMnemonic + kShortOperandsRoom +
                       kLineEnd.size()>
      line;
  Chars chars{line.data()};
  chars.at += put_code_columns(chars.at, ins.address, bytes.first(first));
  char* const mnemonic_from = std::max(chars.at, line.data() + kCodeColumns);
  std::copy(kBlankField.begin(), kBlankField.end(), chars.at);
  chars.at = mnemonic_from;
  chars.put(mnemonic(ins));
  char* const mnemonic_end = chars.at;
  std::copy(kBlankField.begin(), kBlankField.end(), chars.at);
  chars.at = std::max(chars.at, mnemonic_from + kMnemonicColumn);
  if (long_operands(ins)) {
    const std::size_t from = out.size();
    out.append(line.data(), static_cast<std::size_t>(chars.at - line.data()));
    append_long_operands(out, ins);
    end_line(out, from);
  } else {
    char* const operands_from = chars.at;
    put_short_operands(chars, ins);
    // Without operands, the blanks after the mnemonic go.
    add_line(out, line.data(), chars.at == operands_from ? mnemonic_end : chars.at);
  }
  for (std::size_t at = first; at < bytes.size(); at += kBytesPerLine) {
    const std::size_t count = std::min(kBytesPerLine, bytes.size() - at);
    add_line(out, line.data(), line.data() + put_code_columns(line.data(), ins.address + at, bytes.subspan(at, count)));
  }
}

// The source lines whose statements begin at or before `address` and were not shown yet.
void list_source_lines(std::span<const SourceLine> lines, std::size_t& next, std::size_t address, std::string& out) {
  for (; next < lines.size() && lines[next].address <= address; ++next) {
    const std::size_t from = out.size();
    out.append("; ");
    append_decimal(out, lines[next].position.line);
    out.append(": ").append(lines[next].text);
    end_line(out, from);
  }
}

// What the listing reports of an undecodable instruction of that macro.
DecodeFault decode_fault(std::string_view macro, const mac::Instruction& ins) {
  DecodeFault fault;
  fault.macro = macro;
  fault.address = ins.address;
  fault.byte_count = std::min(ins.bytes.size(), fault.bytes.size());
  std::copy_n(ins.bytes.begin(), fault.byte_count, fault.bytes.begin());
  fault.why = ins.fault;
  return fault;
}

// What `append` writes, as a string of its own.
template <typename Append>
std::string text_of(Append append) {
  std::string text;
  append(text);
  return text;
}

}  // namespace

void pass_on(TextSink& sink) {
  if (sink.text.size() >= kBlock) pass_on_all(sink);
}

void pass_on_all(TextSink& sink) {
  if (sink.stream == nullptr || sink.text.empty()) return;
  sink.stream->write(sink.text.data(), static_cast<std::streamsize>(sink.text.size()));
  sink.text.clear();
}

void append_decimal(std::string& out, std::uint64_t value) {
  // One or two digits, the most frequent, a character at a time: a short
  // append of several costs a copy call.
  if (value < 10) {
    out.push_back(static_cast<char>('0' + value));
    return;
  }
  if (value < 100) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
    return;
  }
  std::array<char, 20> digits{};
  Chars chars{digits.data()};
  put_decimal(chars, value);
  out.append(digits.data(), static_cast<std::size_t>(chars.at - digits.data()));
}

void append_hex_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.push_back(' ');
    append_hex_byte(out, bytes[i]);
  }
}

void append_fault_text(std::string& out, const DecodeFault& fault) {
  append_hex_bytes(out, std::span(fault.bytes).first(fault.byte_count));
  out.push_back(' ');
  out.append(fault.why);
}

std::string undecodable_text(const mac::Instruction& ins) {
  const DecodeFault fault = decode_fault({}, ins);
  return text_of([&fault](std::string& out) { append_fault_text(out, fault); });
}

void append_hex(std::string& out, std::uint64_t value, std::size_t digits) {
  std::array<char, 2 * sizeof(std::uint64_t)> text{};
  out.append(text.data(), put_hex(text.data(), value, std::min(digits, text.size())));
}

void append_address(std::string& out, std::size_t address) {
  std::array<char, 1 + 2 * sizeof(std::size_t)> text{};
  Chars chars{text.data()};
  put_address(chars, address);
  out.append(text.data(), static_cast<std::size_t>(chars.at - text.data()));
}

std::string address_text(std::size_t address) {
  return text_of([address](std::string& out) { append_address(out, address); });
}

void append_quoted(std::string& out, std::span<const std::uint8_t> characters) {
  out.push_back(kStringQuote);
  bool after_escape = false;  // a digit right after |NNN would join its number
  for (const std::uint8_t c : characters) {
    const bool digit = c >= '0' && c <= '9';
    if (plain_character(c) && !(after_escape && digit)) {
      out.push_back(static_cast<char>(c));
      after_escape = false;
    } else if (c == kStringEscape) {
      out.append("||");
      after_escape = false;
    } else {
      out.push_back(kStringEscape);
      append_decimal(out, c);
      after_escape = true;
    }
  }
  out.push_back(kStringQuote);
}

std::string quoted(std::span<const std::uint8_t> characters) {
  return text_of([characters](std::string& out) { append_quoted(out, characters); });
}

void append_key(std::string& out, KeyCode key) {
  const std::optional<NamedKey> named = find_key_by_code(key);
  if (!named) {
    out.append("<$");
    append_hex_byte(out, key.character);
    append_hex_byte(out, key.scan);
    out.push_back('>');
    return;
  }
  std::string_view prefix;
  for (const KeyPrefix& option : kKeyPrefixes) {
    if (option.combination == named->combination) prefix = option.text;
  }
  out.push_back('<');
  out.append(prefix);
  const std::string_view name = named->row->name;
  // A lone capital names the key with Shift; the plain letter is written small.
  if (named->combination == Combination::plain && name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    out.push_back(static_cast<char>(name[0] - 'A' + 'a'));
  } else {
    out.append(name);
  }
  out.push_back('>');
}

std::string key_text(KeyCode key) {
  return text_of([key](std::string& out) { append_key(out, key); });
}

void append_operands(std::string& out, const mac::Instruction& ins) {
  if (long_operands(ins)) {
    append_long_operands(out, ins);
    return;
  }
  std::array<char, kShortOperandsRoom> text{};
  Chars chars{text.data()};
  put_short_operands(chars, ins);
  out.append(text.data(), static_cast<std::size_t>(chars.at - text.data()));
}

void list_record(const mac::Record& record, std::span<const SourceLine> lines, TextSink& out,
                 std::vector<DecodeFault>& faults) {
  list_head(record.head, out.text);
  std::size_t next_line = 0;
  const std::span<const std::uint8_t> code = record.code;
  mac::Instruction ins;
  for (std::size_t at = mac::first_instruction(code); at < code.size();) {
    mac::decode_instruction(code, at, ins);
    list_source_lines(lines, next_line, ins.address, out.text);
    list_instruction(ins, out.text);
    if (ins.kind == mac::InstructionKind::undecodable) faults.push_back(decode_fault(record.head.name, ins));
    at += ins.bytes.size();
    pass_on(out);
  }
}

}  // namespace quorc::dis
