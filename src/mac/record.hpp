// The compiled macro file: records back to back from its first byte, one per
// macro, with nothing before, between or after them. A record is a 17-byte
// header (the signature 16 AA, the name as a length byte and eight bytes,
// the flags, the mode, the key, the code length N) and N bytes of code, which
// begin with the code prefix: the variable counts of the four types and AA.
// Numbers are little-endian, and every code address counts from the first
// byte of the code prefix.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lang/keys.hpp"
#include "lang/types.hpp"

namespace quorc::mac {

inline constexpr std::uint16_t kSignature = 0xAA16;
inline constexpr std::size_t kHeaderBytes = 17;
inline constexpr std::size_t kCodePrefixBytes = 5;  // first in every code block
inline constexpr std::uint8_t kPrefixMark = 0xAA;   // the last byte of the code prefix
inline constexpr std::size_t kNameMax = 8;
// The header and the code prefix: what a record holds besides its statements' code.
inline constexpr std::size_t kHeadBytes = kHeaderBytes + kCodePrefixBytes;

// The types whose variable counts the code prefix holds, in its order.
inline constexpr std::array kVariableCountTypes = {TypeCode::string, TypeCode::integer, TypeCode::real,
                                                   TypeCode::character};

// A record's header and code prefix.
struct RecordHead {
  std::string name;               // up to 8 characters
  std::uint8_t flags = 0;
  std::uint8_t mode = 0;
  KeyCode key;                    // 00 00 when the macro has no key
  std::uint16_t code_length = 0;  // N: the code block's bytes, prefix included
  std::array<std::uint8_t, kVariableCountTypes.size()> variable_counts{};
};

// The first 22 bytes of a record; the name is followed by zeros, so that a
// record's bytes come from its own macro only.
std::array<std::uint8_t, kHeadBytes> encode_head(const RecordHead& head);

// A whole record: the head, its code length set to hold the prefix and
// `statements`, then the statements' code.
std::vector<std::uint8_t> encode_record(RecordHead head, std::span<const std::uint8_t> statements);

// What a complete header says about the layout: the code length, or the
// fault that makes the bytes no record header.
struct HeaderLayout {
  std::size_t code_length = 0;
  std::string_view fault;  // empty for a record header
};
HeaderLayout check_header(std::span<const std::uint8_t, kHeaderBytes> header);

struct Record {
  std::size_t offset = 0;              // where its header begins in the file
  RecordHead head;
  std::span<const std::uint8_t> code;  // the whole code block, from its first prefix byte
  std::span<const std::uint8_t> header;  // the 17 bytes of its header
  // What the compiler never writes although the layout holds: a name length
  // outside 1 to 8, no AA closing the prefix, code not ending in 00. Empty
  // for a record as the compiler writes it.
  std::string_view oddity;
};

// Where the layout of a file breaks: the offset of the header concerned.
struct Malformed {
  std::size_t offset = 0;
  std::string_view what;
};

struct DecodedFile {
  std::vector<Record> records;         // every whole record before the fault
  std::optional<Malformed> malformed;  // none when the file is whole records only
};

// Reads a file's records; it never reads past `file`, whose bytes the
// records' code views.
DecodedFile decode_records(std::span<const std::uint8_t> file);

// The same one record at a time, for a file read in pieces: what the bytes
// at the start of `rest` hold, which were read from `offset` of the file on,
// with `at_end` when the file has no bytes after them. Either a whole
// record, viewing `rest`; or where the layout breaks; or, only before the
// end, the count of bytes `rest` must hold to tell, at most a record's.
struct NextRecord {
  std::optional<Record> record;
  std::optional<Malformed> malformed;
  std::size_t wanted = 0;
};
NextRecord next_record(std::span<const std::uint8_t> rest, std::size_t offset, bool at_end);

// The most bytes one record can take: its header and the longest code block.
inline constexpr std::size_t kLargestRecord = kHeaderBytes + 0xFFFF;

}  // namespace quorc::mac
