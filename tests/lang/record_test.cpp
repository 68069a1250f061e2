// The compiled macro record: its bytes, reading them back, and the check of
// a library that records are added to.
#include "mac/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mac/record_stream.hpp"
#include "mac/record_walk.hpp"
#include "support/bytes.hpp"

namespace quorc::mac {
namespace {

using test::bytes_of;
using test::hex;
using test::unhex;

// The four bytes that end the statements in these tests. The decoder notes an oddity when code
// does not end in 00, so this tail keeps a record free of that one.
const std::string kEndMacro = unhex("05 05 05 00");

// Everything but the name keeps its default, which the 26-byte test below expects to come out as
// 00 bytes. The code length need not be set, since encoding works it out from the statements.
RecordHead named(std::string name) {
  RecordHead head;
  head.name = std::move(name);
  return head;
}

RecordHead with_options(std::string name, std::uint8_t flags, std::uint8_t mode, KeyCode key) {
  RecordHead head = named(std::move(name));
  head.flags = flags;
  head.mode = mode;
  head.key = key;
  return head;
}

// The bytes are copied into a string so that tests can join records with + and cut them with
// substr. Zero bytes survive because the string is built from a range and not from a C string.
std::string encoded(const RecordHead& head, std::string_view statements) {
  const std::vector<std::uint8_t> bytes = encode_record(head, bytes_of(statements));
  return {bytes.begin(), bytes.end()};
}

// 17 header bytes, then a 5-byte code prefix (four variable counts and AA), then 4 bytes of
// statements: 17 + 5 + 4 = 26. The code length covers the prefix as well, 5 + 4 = 9, and is stored
// low byte first as 09 00.
TEST(Record, TheSmallestMacroIs26Bytes) {
  EXPECT_EQ(hex(encoded(named("AB"), kEndMacro)),
            "16 AA 02 41 42 00 00 00 00 00 00 00 00 00 00 09 00 00 00 00 00 AA 05 05 05 00");
}

TEST(Record, EveryHeaderFieldHasItsPlace) {
  // Distinct values in nearly every field make swapped or shifted fields show. Counting from 0,
  // the name length is at byte 2, the name at 3 to 10 padded with zeros, flags at 11, mode at 12,
  // the key at 13 and 14, the code length at 15 and 16, and the counts at 17 to 20.
  RecordHead head = with_options("MYMAC", 0x80, 0xFF, KeyCode{0x00, 0x68});
  head.variable_counts = {1, 2, 3, 4};
  EXPECT_EQ(hex(encoded(head, kEndMacro)),
            "16 AA 05 4D 59 4D 41 43 00 00 00 80 FF 00 68 09 00 01 02 03 04 AA 05 05 05 00");
  head.name = "NINECHARS";  // never stored longer than 8
  // 32 characters of hex are 11 bytes: the signature, the length and the whole name field. The
  // stored length must be cut to 8 along with the name.
  EXPECT_EQ(hex(encoded(head, kEndMacro)).substr(0, 32), "16 AA 08 4E 49 4E 45 43 48 41 52");
}

TEST(Record, DecodingGivesBackWhatWasEncoded) {
  RecordHead first = with_options("ONE", 0x40, 0x01, KeyCode{0x61, 0x1E});
  first.variable_counts = {0, 2, 0, 1};
  // The records differ in length, 26 and 29 bytes, so the second is found only if the first one's
  // code length is followed correctly.
  const std::string file = encoded(first, kEndMacro) + encoded(named("TWO"), unhex("08 05 00") + kEndMacro);
  const DecodedFile decoded = decode_records(bytes_of(file));
  EXPECT_FALSE(decoded.malformed);
  ASSERT_EQ(decoded.records.size(), 2u);
  const Record& one = decoded.records[0];
  EXPECT_EQ(one.offset, 0u);
  EXPECT_EQ(one.head.name, "ONE");
  EXPECT_EQ(one.head.flags, 0x40);
  EXPECT_EQ(one.head.mode, 0x01);
  EXPECT_EQ(one.head.key, (KeyCode{0x61, 0x1E}));
  EXPECT_EQ(one.head.code_length, 9);
  EXPECT_EQ(one.head.variable_counts, (std::array<std::uint8_t, 4>{0, 2, 0, 1}));
  EXPECT_EQ(hex(one.code), "00 02 00 01 AA 05 05 05 00");
  EXPECT_EQ(one.oddity, "");
  const Record& two = decoded.records[1];
  EXPECT_EQ(two.offset, 26u);
  EXPECT_EQ(two.head.name, "TWO");
  EXPECT_EQ(hex(two.code), "00 00 00 00 AA 08 05 00 05 05 05 00");
  // Compares addresses, not contents: the code must be a view into the caller's bytes, starting
  // right after the second header. The input therefore has to outlive the decoded records, as
  // `file` does here.
  EXPECT_EQ(two.code.data(), bytes_of(file).data() + 26 + kHeaderBytes);
}

struct MalformedCase {
  std::string_view name;
  std::string bytes;
  std::size_t records;  // whole ones before the fault
  // Where the faulty record starts, not the byte at fault: a bad code length at byte 15 of the
  // first record is still reported at 0.
  std::size_t offset;
  std::string_view what;
};

// Must stay below kEndMacro, since globals in one file are initialised in the order they are
// defined. The cases below cut this record at fixed offsets (2, 15, 17, 21, 25), so a change to
// its name length or statements must be checked against them.
const std::string kRecord = encoded(named("AB"), kEndMacro);

TEST(Record, TheFirstBreakInTheLayoutIsReportedWithItsOffset) {
  // Each case damages one place of a good record. Lengths are tested on both sides: 4 is one less
  // than the 5-byte prefix, and FF FF asks for 65535 bytes where 9 remain. The lone "x" after two
  // records begins a third at 52, so it counts as a cut header.
  const MalformedCase cases[] = {
      {"a header cut short", kRecord.substr(0, 16), 0, 0, "header cut"},
      {"a second header cut short", kRecord + kRecord.substr(0, 3), 1, 26, "header cut"},
      {"no signature", "\x16\xAB" + kRecord.substr(2), 0, 0, "no signature"},
      {"a code length of 4", kRecord.substr(0, 15) + unhex("04 00") + kRecord.substr(17), 0, 0,
       "code length shorter than the code prefix"},
      {"code cut short", kRecord.substr(0, 25), 0, 0, "code cut"},
      {"a code length past the end", kRecord.substr(0, 15) + unhex("FF FF") + kRecord.substr(17), 0, 0, "code cut"},
      {"bytes after the last record", kRecord + kRecord + "x", 2, 52, "header cut"},
  };
  for (const MalformedCase& c : cases) {
    const DecodedFile decoded = decode_records(bytes_of(c.bytes));
    ASSERT_TRUE(decoded.malformed.has_value()) << c.name;
    EXPECT_EQ(decoded.records.size(), c.records) << c.name;
    EXPECT_EQ(decoded.malformed->offset, c.offset) << c.name;
    EXPECT_EQ(decoded.malformed->what, c.what) << c.name;
  }
  // Empty input is a whole file of no records, not a cut header.
  EXPECT_EQ(decode_records({}).records.size(), 0u);
  EXPECT_FALSE(decode_records({}).malformed);
}

TEST(Record, ARecordTheCompilerNeverWritesIsReadWithItsOddity) {
  // These faults leave the record's extent known, so reading goes on and only the oddity is set.
  // The zero length byte is built with std::string(1, '\0') because a literal "\0" would be
  // appended as an empty C string.
  const std::pair<std::string, std::string_view> cases[] = {
      {kRecord.substr(0, 2) + std::string(1, '\0') + kRecord.substr(3), "name length outside 1 to 8"},
      {kRecord.substr(0, 2) + "\x09" + kRecord.substr(3), "name length outside 1 to 8"},
      {kRecord.substr(0, 21) + "\xAB" + kRecord.substr(22), "no AA after the variable counts"},
      {kRecord.substr(0, 25) + "\x05", "code not ending in 00"},
  };
  for (const auto& [bytes, oddity] : cases) {
    const DecodedFile decoded = decode_records(bytes_of(bytes));
    EXPECT_FALSE(decoded.malformed) << oddity;
    ASSERT_EQ(decoded.records.size(), 1u) << oddity;
    EXPECT_EQ(decoded.records[0].oddity, oddity);
  }
  // The length byte claims 9, but the field holds 8, so the name must stop there and not take in
  // the flags byte. "\x09" stands apart from the letters because a hex escape would swallow the A
  // to F that follow.
  const std::string nine = kRecord.substr(0, 2) + "\x09" + "ABCDEFGH" + kRecord.substr(11);
  EXPECT_EQ(decode_records(bytes_of(nine)).records[0].head.name, "ABCDEFGH");
}

// The walk over pieces of any size says what the decoder says of the whole:
// every byte belongs to a whole record, or the layout broke.
TEST(RecordWalk, AgreesWithTheDecoderWhereverTheFileIsCut) {
  // 26 + 30 + 26 = 82 bytes, so the prefixes that end on a record are those of 0, 26, 56 and 82
  // bytes. In `broken` the second signature is wrong, which leaves only 0 and 26.
  const std::string library = kRecord + encoded(named("LONGER"), unhex("E4 01 02 01") + kEndMacro) + kRecord;
  const std::string broken = kRecord + "\x16\xAB" + kRecord.substr(2);
  for (const std::string& file : {library, broken}) {
    for (std::size_t length = 0; length <= file.size(); ++length) {
      const std::string_view prefix = std::string_view(file).substr(0, length);
      const bool whole = !decode_records(bytes_of(prefix)).malformed;
      for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{17}, std::size_t{64}}) {
        RecordWalk walk;
        // The walk carries its state from piece to piece, so each piece size starts with a fresh
        // one. An empty prefix never enters the loop, and an untouched walk must already count as
        // ending on a record.
        for (std::size_t at = 0; at < prefix.size(); at += piece) walk_records(walk, bytes_of(prefix.substr(at, piece)));
        EXPECT_EQ(walk_ends_on_a_record(walk), whole) << length << " in pieces of " << piece;
      }
    }
  }
}

// What a file's records are, as the tests compare them.
std::string described(const Record& record) {
  // The header goes in as raw hex, so a difference in flags, mode, key or code length shows too.
  // Being text, the result keeps no view into the buffer the record was read from.
  return std::to_string(record.offset) + " " + record.head.name + " " + hex(record.code) + " " + hex(record.header) + " " +
         std::string(record.oddity);
}

std::string described(const std::optional<Malformed>& malformed) {
  return malformed ? std::to_string(malformed->offset) + " " + std::string(malformed->what) : "whole";
}

// What decode_records makes of the whole file, and what the stream makes of
// it read in pieces of at most `piece` bytes; the read fails instead of
// giving the bytes from `fails_at` on.
struct Streamed {
  std::vector<std::string> records;
  // "whole", "failed", or the offset and kind of the break in the layout.
  std::string end;
};

Streamed decoded_whole(std::string_view file) {
  const DecodedFile decoded = decode_records(bytes_of(file));
  Streamed whole;
  for (const Record& record : decoded.records) whole.records.push_back(described(record));
  whole.end = described(decoded.malformed);
  return whole;
}

Streamed streamed(std::string_view file, std::size_t piece, std::size_t fails_at = std::string_view::npos) {
  std::size_t at = 0;
  RecordStream stream;
  stream.read = [&](std::span<std::uint8_t> area, std::size_t& count) {
    if (at >= fails_at) return false;
    // `at` never passes `fails_at`, so the subtraction cannot wrap, even with the default of npos.
    // At the end of the file the count is 0 and the read still succeeds, which is how the stream
    // learns that the input is over.
    count = std::min({piece, area.size(), file.size() - at, fails_at - at});
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), count, area.begin());
    at += count;
    return true;
  };
  Streamed result;
  NextRecord next = read_record(stream);
  for (; next.record; next = read_record(stream)) result.records.push_back(described(*next.record));
  // A failed read is checked first, so that it is not mistaken for a file that ended whole.
  result.end = stream.failed ? "failed" : described(next.malformed);
  // Asking again after the end, a break or a failure must still give no record.
  EXPECT_FALSE(read_record(stream).record) << "a record after the end";
  return result;
}

// Read in pieces of any size, cut anywhere, broken anywhere: record by
// record what the decoder makes of the whole.
TEST(RecordStream, GivesWhatTheDecoderGivesWhereverTheFileIsCut) {
  const std::string library = kRecord + encoded(named("LONGER"), unhex("E4 01 02 01") + kEndMacro) + kRecord;
  const std::string broken = kRecord + "\x16\xAB" + kRecord.substr(2);
  // The first record ends in 05 instead of 00. The stream must report that oddity as the decoder
  // does and still go on to the record after it.
  const std::string odd = kRecord.substr(0, 25) + "\x05" + kRecord;
  for (const std::string& file : {library, broken, odd}) {
    for (std::size_t length = 0; length <= file.size(); ++length) {
      const std::string_view prefix = std::string_view(file).substr(0, length);
      const Streamed whole = decoded_whole(prefix);
      for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{17}, std::size_t{64}}) {
        SCOPED_TRACE(std::to_string(length) + " in pieces of " + std::to_string(piece));
        const Streamed pieces = streamed(prefix, piece);
        EXPECT_EQ(pieces.records, whole.records);
        EXPECT_EQ(pieces.end, whole.end);
      }
    }
  }
}

// A file of many times the bytes read ahead, of records up to the longest,
// so that records stand across every place where the reading stops: the
// records are those of the whole file; a read that fails ends the stream
// after the records read whole before it, with no break of the layout.
TEST(RecordStream, RecordsAcrossThePiecesReadComeWhole) {
  std::string file;
  for (std::size_t i = 0; file.size() < 3 * kReadAhead; ++i) {
    // Every fifth record has the longest code that a 16-bit length can state: 65530 bytes of
    // statements and the 5 of the prefix make 65535. The others vary below 3000 bytes, for example
    // 1919 when i is 1.
    const std::size_t statements = i % 5 == 0 ? 0xFFFF - kCodePrefixBytes : (i * 7919) % 3000;
    std::string code;
    // The pattern shifts with the record number, so bytes taken from a wrong place are likely to
    // show in the comparison.
    for (std::size_t b = 0; b < statements; ++b) code += static_cast<char>(0x14 + (i + b) % 5);
    file += encoded(named("M" + std::to_string(i)), code);
  }
  const Streamed whole = decoded_whole(file);
  // Guards the test itself: with only a few records, hardly any would stand across a place where
  // the reading stops.
  ASSERT_GT(whole.records.size(), 20u);
  // 4099 bytes keeps the pieces out of step with round buffer sizes, and npos fills whatever area
  // the stream offers.
  for (const std::size_t piece : {std::size_t{4096} + 3, kReadAhead, std::string::npos}) {
    const Streamed pieces = streamed(file, piece);
    EXPECT_EQ(pieces.records, whole.records) << piece;
    EXPECT_EQ(pieces.end, "whole") << piece;
  }
  const std::size_t fails_at = file.size() / 2;
  const Streamed failed = streamed(file, std::string::npos, fails_at);
  EXPECT_EQ(failed.end, "failed");
  // Only the records are compared. The decoder sees the first half as a file that simply stops
  // there, while the stream must say that the read failed.
  EXPECT_EQ(failed.records, decoded_whole(std::string_view(file).substr(0, fails_at)).records);
}

}  // namespace
}  // namespace quorc::mac
