/*
 * Turns a record's head into bytes, and bytes back into records. Writing goes through encode_head,
 * after which encode_record appends the statements' code. Reading goes through next_record, which
 * checks the header, then that the whole code block is there, and only then decodes the fields;
 * decode_records drives it over a file held in memory. A layout fault ends the reading, whereas an
 * oddity is only noted on a record that is still delivered.
 */
#include "mac/record.hpp"

#include <algorithm>

namespace quorc::mac {

namespace {

constexpr std::size_t kNameOffset = 2;  // the length byte, then the eight name bytes
// The name field keeps its eight bytes however short the name is, so the flags stand at 2 + 1 + 8
// = 11 in every header.
constexpr std::size_t kFlagsOffset = 11;
constexpr std::size_t kModeOffset = 12;
constexpr std::size_t kKeyOffset = 13;  // character byte, then scan byte
constexpr std::size_t kCodeLengthOffset = 15;
constexpr std::uint8_t kEndOfCode = 0x00;

// Stores a word low byte first.
void put_word(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t word) {
  bytes[at] = static_cast<std::uint8_t>(word & 0xFFu);
  bytes[at + 1] = static_cast<std::uint8_t>(word >> 8u);
}

// The word stored low byte first.
std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  // The high byte is widened to int before the shift, so none of it is lost: 05 01 reads as
  // 0x0105, which is 261.
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8u);
}

// The fields of a header whose layout was checked, and the prefix after it.
RecordHead decode_head(std::span<const std::uint8_t> header, std::span<const std::uint8_t> code) {
  RecordHead head;
  // A length byte above 8 is cut to the field, so that flags and key bytes never end up in the
  // name; oddity_of still reports it.
  const std::size_t length = std::min<std::size_t>(header[kNameOffset], kNameMax);
  const auto name = header.subspan(kNameOffset + 1, length);
  head.name.assign(name.begin(), name.end());
  head.flags = header[kFlagsOffset];
  head.mode = header[kModeOffset];
  head.key = KeyCode{header[kKeyOffset], header[kKeyOffset + 1]};
  head.code_length = word_at(header, kCodeLengthOffset);
  // These four bytes exist because check_header has refused code lengths under 5.
  std::copy_n(code.begin(), head.variable_counts.size(), head.variable_counts.begin());
  return head;
}

// What in a record of sound layout the compiler would never have written.
std::string_view oddity_of(std::span<const std::uint8_t> header, std::span<const std::uint8_t> code) {
  if (header[kNameOffset] < 1 || header[kNameOffset] > kNameMax) return "name length outside 1 to 8";
  if (code[kCodePrefixBytes - 1] != kPrefixMark) return "no AA after the variable counts";
  // A block of the prefix alone ends in its AA, so it is reported here too. Only the first oddity
  // found is kept.
  if (code.back() != kEndOfCode) return "code not ending in 00";
  return {};
}

}  // namespace

std::array<std::uint8_t, kHeadBytes> encode_head(const RecordHead& head) {
  std::array<std::uint8_t, kHeadBytes> bytes{};
  put_word(bytes, 0, kSignature);
  const std::size_t length = std::min(head.name.size(), kNameMax);
  bytes[kNameOffset] = static_cast<std::uint8_t>(length);
  std::copy_n(head.name.begin(), length, bytes.begin() + kNameOffset + 1);
  bytes[kFlagsOffset] = head.flags;
  bytes[kModeOffset] = head.mode;
  bytes[kKeyOffset] = head.key.character;
  bytes[kKeyOffset + 1] = head.key.scan;
  put_word(bytes, kCodeLengthOffset, head.code_length);
  std::copy(head.variable_counts.begin(), head.variable_counts.end(), bytes.begin() + kHeaderBytes);
  bytes[kHeadBytes - 1] = kPrefixMark;
  return bytes;
}

std::vector<std::uint8_t> encode_record(RecordHead head, std::span<const std::uint8_t> statements) {
  // The length counts the prefix: 10 bytes of statements give 15. The field has 16 bits, so
  // `statements` may hold at most 65535 - 5 = 65530 bytes.
  head.code_length = static_cast<std::uint16_t>(kCodePrefixBytes + statements.size());
  const std::array<std::uint8_t, kHeadBytes> start = encode_head(head);
  std::vector<std::uint8_t> bytes(kHeadBytes + statements.size());
  std::copy(start.begin(), start.end(), bytes.begin());
  std::copy(statements.begin(), statements.end(), bytes.begin() + kHeadBytes);
  return bytes;
}

HeaderLayout check_header(std::span<const std::uint8_t, kHeaderBytes> header) {
  if (word_at(header, 0) != kSignature) return {0, "no signature"};
  const std::size_t length = word_at(header, kCodeLengthOffset);
  if (length < kCodePrefixBytes) return {0, "code length shorter than the code prefix"};
  return {length, {}};
}

NextRecord next_record(std::span<const std::uint8_t> rest, std::size_t offset, bool at_end) {
  NextRecord next;
  if (rest.size() < kHeaderBytes) {
    if (at_end) {
      next.malformed = Malformed{offset, "header cut"};
    } else {
      // Only the header can be asked for yet, since the code length stands in it; a later call
      // with those bytes asks for the rest.
      next.wanted = kHeaderBytes;
    }
    return next;
  }
  const std::span<const std::uint8_t, kHeaderBytes> header = rest.first<kHeaderBytes>();
  const HeaderLayout layout = check_header(header);
  if (!layout.fault.empty()) {
    next.malformed = Malformed{offset, layout.fault};
    return next;
  }
  // Subtracting cannot wrap, as `rest` holds at least a header here.
  if (rest.size() - kHeaderBytes < layout.code_length) {
    if (at_end) {
      next.malformed = Malformed{offset, "code cut"};
    } else {
      next.wanted = kHeaderBytes + layout.code_length;
    }
    return next;
  }
  const std::span<const std::uint8_t> code = rest.subspan(kHeaderBytes, layout.code_length);
  next.record = Record{offset, decode_head(header, code), code, header, oddity_of(header, code)};
  return next;
}

DecodedFile decode_records(std::span<const std::uint8_t> file) {
  DecodedFile decoded;
  // With `at_end` true, next_record gives a record or a fault, never a wanted count. A fault ends
  // the loop through its condition, and a record moves `at` on by at least 22 bytes.
  for (std::size_t at = 0; at < file.size() && !decoded.malformed;) {
    NextRecord next = next_record(file.subspan(at), at, true);
    decoded.malformed = next.malformed;
    if (!next.record) continue;
    at += kHeaderBytes + next.record->code.size();
    decoded.records.push_back(std::move(*next.record));
  }
  return decoded;
}

}  // namespace quorc::mac
