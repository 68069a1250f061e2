// The emitters, labels, fixups and variables at their limits.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "codegen/emit.hpp"
#include "codegen/labels.hpp"
#include "codegen/variables.hpp"
#include "mac/record.hpp"
#include "support/e2e.hpp"
#include "support/memory_fixture.hpp"

namespace quorc::test {
namespace {

// The value picks the opcode: E4 with one byte up to 255, E5 with two up to 65,535, E6 with four
// for the rest. Negative values take the four-byte form however small they are, so -1 is E6 FF FF
// FF FF.
TEST(Emit, IntegerConstantsTakeTheirShortestForm) {
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {0, "E4 00"},          {7, "E4 07"},          {255, "E4 FF"},
      {256, "E5 00 01"},     {300, "E5 2C 01"},     {65535, "E5 FF FF"},
      {65536, "E6 00 00 01 00"}, {-1, "E6 FF FF FF FF"}, {INT32_MIN, "E6 00 00 00 80"},
  };
  for (const auto& [value, bytes] : cases) {
    MemoryFixture f;
    emit_int_const(f.code, value);
    EXPECT_EQ(hex(f.emitted()), bytes) << value;
  }
}

TEST(Emit, WordsAreLowByteFirst) {
  MemoryFixture f;
  emit_word(f.code, 0x1234);
  emit_text_bytes(f.code, "ab");
  EXPECT_EQ(hex(f.emitted()), "34 12 61 62");
}

// With a limit of 3 the word brings the position to 2 and passes. The next byte makes it 3, which
// equals the limit: that is already an error, raised only after the byte is in the buffer.
TEST(Emit, ReachingTheLimitStoresTheByteAndReports) {
  MemoryFixture f;
  f.code.limit = 3;
  emit_word(f.code, 0xFFFF);
  EXPECT_FALSE(f.diag.error_reported);
  EXPECT_THROW(emit_byte(f.code, 1), CompileError);
  EXPECT_EQ(hex(f.emitted()), "FF FF 01");
  EXPECT_EQ(f.out.str(), lines({"S.SRC(1, 1): ERROR 29: Out of Memory for Compiler"}));
}

TEST(Emit, BytesPastTheBufferAreDropped) {
  MemoryFixture f;
  // The limit keeps its distance of 256 below the size: 2 - 256 = -254, so the very first byte is
  // past it.
  set_code_buffer(f.code, 2, -254);
  EXPECT_THROW(emit_text_bytes(f.code, "abcd"), CompileError);
  // The position counts all four characters although the buffer holds two, so it may exceed the
  // buffer's size and must not be used as an index without a check.
  EXPECT_EQ(code_position(f.code), 4);
  const std::span<const std::uint8_t> buffer = code_buffer(f.code);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "ab");
}

TEST(Labels, FiveHundredLabelsFitAndTheNextIsAnError) {
  MemoryFixture f;
  // Numbers start at 1 and follow the order of entry; a name not yet in the table is entered by
  // the lookup itself.
  for (int i = 1; i <= 500; ++i) {
    ASSERT_EQ(find_label(f.code, "L" + std::to_string(i), false), i);
  }
  EXPECT_EQ(find_label(f.code, "l1", true), 1);  // names are upper-cased; an old one is found
  EXPECT_THROW(find_label(f.code, "L501", false), CompileError);
  EXPECT_EQ(f.out.str(), lines({"S.SRC(1, 1): ERROR 6: To many labels"}));
  // The refused label leaves no entry behind.
  EXPECT_EQ(f.code.tables.labels.size(), 500u);
}

TEST(Labels, TwoThousandReferencesFitAndTheNextIsAnError) {
  MemoryFixture f;
  // No code is emitted in between, so the same position is recorded 2,000 times: entries are
  // counted, not merged.
  for (int i = 0; i < 2000; ++i) record_fixup(f.code);
  EXPECT_FALSE(f.diag.error_reported);
  EXPECT_THROW(record_fixup(f.code), CompileError);
  EXPECT_EQ(f.out.str(), lines({"S.SRC(1, 1): ERROR 34: Too many label references in one macro"}));
  EXPECT_EQ(f.code.tables.fixups.size(), 2000u);
}

TEST(Labels, AnUnresolvedBlockLabelMeansAnOpenBlock) {
  MemoryFixture f;
  emit_byte(f.code, 0x08);
  // The fixup has to be recorded between the opcode and its operand, because it marks the current
  // position as the place of the word that resolve_labels later replaces. Until then that word
  // holds the label's number.
  record_fixup(f.code);
  emit_word(f.code, find_label(f.code, "%%!%1", false));
  // The label was only referred to, so it has no position to put into the operand. Its name makes
  // the report a missing END.
  EXPECT_THROW(resolve_labels(f.code), CompileError);
  EXPECT_EQ(f.out.str(), lines({"S.SRC(1, 1): ERROR 27: END statement NOT found"}));
}

TEST(Variables, SlotsCountPerTypeAndThePrefixHoldsTheCounts) {
  MemoryFixture f;
  declare_variable(f.code, "I", TypeCode::integer);
  declare_variable(f.code, "S", TypeCode::string);
  declare_variable(f.code, "J", TypeCode::integer);
  declare_variable(f.code, "I", TypeCode::real);  // a second I: found never
  // Slots run separately for each type: J is the second integer, while S, declared between the
  // two, is the first string.
  EXPECT_EQ(find_variable(f.code, "J").slot, 2);
  EXPECT_EQ(find_variable(f.code, "S").slot, 1);
  EXPECT_EQ(find_variable(f.code, "I").type, TypeCode::integer);
  // Slot 0 means not found. Unlike find_label, this lookup does not change the case of the name.
  EXPECT_EQ(find_variable(f.code, "i").slot, 0);  // exact comparison
  write_code_prefix(f.code);
  const std::array<std::uint8_t, mac::kHeadBytes> head = mac::encode_head(f.code.header);
  EXPECT_EQ(hex(std::string(head.begin() + mac::kHeaderBytes, head.end())), "01 02 01 00 AA");
}

TEST(Variables, NamesAreStoredAsTheirFirstTwentyCharacters) {
  MemoryFixture f;
  declare_variable(f.code, "ABCDEFGHIJKLMNOPQRSTUVWXY", TypeCode::string);
  EXPECT_EQ(find_variable(f.code, "ABCDEFGHIJKLMNOPQRST").slot, 1);
  // Only the declaration shortens the name; the lookup compares all 25 characters with the stored
  // 20 and misses.
  EXPECT_EQ(find_variable(f.code, "ABCDEFGHIJKLMNOPQRSTUVWXY").slot, 0);
}

// Names that the words of a name hold alike in part (the same first and last
// bytes, the same first and last eight, a difference only between them, or
// only past the twentieth character) are as many variables, each found as
// itself and a near miss as none.
TEST(Variables, NearNamesAreVariablesOfTheirOwn) {
  MemoryFixture f;
  const std::array<std::string, 11> names = {
      "AA",       "ABA",       "AAA",        "ABCDABCD", "ABCDXABCD", "ABCDYABCD", "ABCDEFGH12345678",
      "ABCDEFGH_12345678", "ABCDEFGH-12345678", "ABCDEFGH_X_12345678", "ABCDEFGH_Y_12345678"};
  for (const std::string& name : names) declare_variable(f.code, name, TypeCode::integer);
  declare_variable(f.code, "ABCDEFGHIJKLMNOPQRSTU", TypeCode::string);   // stored as its first 20
  declare_variable(f.code, "ABCDEFGHIJKLMNOPQRSTV", TypeCode::string);   // the same 20: never found
  // All eleven are integers declared in order, so the slot equals the place in the list and a
  // mix-up of two names shows as a wrong number.
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(find_variable(f.code, names[i]).slot, i + 1) << names[i];
  EXPECT_EQ(find_variable(f.code, "ABCDEFGHIJKLMNOPQRST").slot, 1);
  // The number counts through the whole table whatever the type, so the first string is entry 12
  // although its slot is 1. Its twin behind it is entry 13, and the search stops at the earlier
  // one.
  EXPECT_EQ(find_variable(f.code, "ABCDEFGHIJKLMNOPQRST").number, names.size() + 1);
  const std::string long_word = "ABCDEFGHIJKLMNOPQRSTXYZ";
  EXPECT_EQ(find_word_variable(f.code, name_key(long_word)).number, names.size() + 1);  // a word counts to 20
  EXPECT_EQ(find_variable(f.code, long_word).slot, 0);                                  // a name does not
  // Each miss is close to a declared name: ABCDZABCD differs from ABCDXABCD only in the middle,
  // ABCDEFGH_12345679 from its neighbour only in the last character.
  for (const std::string_view miss : {"AB", "BAA", "ABCDZABCD", "ABCDEFGH_Z_12345678", "ABCDEFGH_12345679", "A"}) {
    EXPECT_EQ(find_variable(f.code, miss).slot, 0) << miss;
  }
}

TEST(Labels, NearNamesAreLabelsOfTheirOwn) {
  MemoryFixture f;
  const std::array<std::string, 6> names = {"L1", "L11", "L111", "ABCDEFGH_X_12345678", "ABCDEFGH_Y_12345678", "ABCDEFGH__12345678"};
  for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(find_label(f.code, names[i], false), i + 1) << names[i];
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(find_label(f.code, names[i], true), i + 1) << names[i];
  EXPECT_EQ(find_label(f.code, "abcdefgh_y_12345678", false), 5);  // upper-cased, then found
  // An unknown label is entered rather than reported as 0, so the near miss shows as a new number,
  // 7 after the six names.
  EXPECT_EQ(find_label(f.code, "ABCDEFGH_Z_12345678", false), names.size() + 1);
}

TEST(Variables, TwoHundredFitAndTheTableFillsBeforeOneTypeReaches255) {
  MemoryFixture f;
  for (int i = 1; i <= 200; ++i) declare_variable(f.code, "V" + std::to_string(i), TypeCode::character);
  EXPECT_FALSE(f.diag.error_reported);
  // With a single type in use, slot and table entry run together, so the last slot is 200 and
  // still fits the one-byte count in the prefix.
  EXPECT_EQ(find_variable(f.code, "V200").slot, 200);
  EXPECT_THROW(declare_variable(f.code, "V201", TypeCode::character), CompileError);
  EXPECT_EQ(f.out.str(), lines({"S.SRC(1, 1): ERROR 17: Out of variables"}));
  // The error comes before anything is stored, so the table stays at 200 entries.
  EXPECT_EQ(f.code.tables.variables.size(), 200u);
}

}  // namespace
}  // namespace quorc::test
