// Checks the key table against tests/data/key_table.txt, an independent
// transcription: one row per key, the name as hex bytes (names can be a blank
// or punctuation), then the plain, Shift, Ctrl and Alt KeyCodes as "cc ss".
#include "lang/keys.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/table_data.hpp"

namespace quorc {
namespace {

constexpr std::array<const char*, 4> kCombinationNames{"plain", "shift", "ctrl", "alt"};

// Reads space-separated two-digit hex bytes; nothing when the text is not
// exactly that.
std::optional<std::string> parse_hex_bytes(const std::string& text) {
  std::istringstream in(text);
  std::string item;
  std::string bytes;
  while (in >> item) {
    if (item.size() != 2 || !std::isxdigit(static_cast<unsigned char>(item[0])) ||
        !std::isxdigit(static_cast<unsigned char>(item[1])))
      return std::nullopt;
    bytes.push_back(static_cast<char>(std::stoi(item, nullptr, 16)));
  }
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

std::optional<KeyCode> parse_key_code(const std::string& text) {
  const std::optional<std::string> bytes = parse_hex_bytes(text);
  if (!bytes || bytes->size() != 2) return std::nullopt;
  return KeyCode{static_cast<std::uint8_t>((*bytes)[0]), static_cast<std::uint8_t>((*bytes)[1])};
}

struct DataKey {
  std::string name;
  std::array<KeyCode, 4> codes;
};

std::array<KeyCode, 4> codes_of(const KeyRow& row) { return {row.plain, row.shift, row.ctrl, row.alt}; }

// The rows of the data file; a malformed line fails the calling test.
std::vector<DataKey> read_keys() {
  std::vector<DataKey> keys;
  const std::vector<test::DataRow> rows = test::read_table_data("key_table.txt");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const test::DataRow& row = rows[i];
    SCOPED_TRACE("data row " + std::to_string(i + 1));
    EXPECT_EQ(row.size(), 5U);
    if (row.size() != 5) continue;
    DataKey key;
    const std::optional<std::string> name = parse_hex_bytes(row[0]);
    EXPECT_TRUE(name.has_value()) << "name field '" << row[0] << "'";
    if (name) key.name = *name;
    for (std::size_t c = 0; c < 4; ++c) {
      const std::optional<KeyCode> code = parse_key_code(row[c + 1]);
      EXPECT_TRUE(code.has_value()) << kCombinationNames[c] << " field '" << row[c + 1] << "'";
      if (code) key.codes[c] = *code;
    }
    keys.push_back(key);
  }
  return keys;
}

std::string hex(KeyCode code) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : {code.character, code.scan}) {
    if (!text.empty()) text += ' ';
    text += digits[static_cast<std::size_t>(byte >> 4)];
    text += digits[static_cast<std::size_t>(byte & 0xF)];
  }
  return text;
}

TEST(KeyTable, MatchesTheDataFileRowByRow) {
  const std::vector<DataKey> keys = read_keys();
  ASSERT_EQ(keys.size(), kKeyTable.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const KeyRow& row = kKeyTable[i];
    SCOPED_TRACE("row " + std::to_string(i + 1) + " '" + std::string(row.name) + "'");
    EXPECT_EQ(row.name, keys[i].name);
    const std::array<KeyCode, 4> codes = codes_of(row);
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_EQ(hex(codes[c]), hex(keys[i].codes[c])) << kCombinationNames[c];
  }
}

// A lookup takes the first row of a name, so a repeated name would leave the
// later row unreachable.
TEST(KeyTable, NamesAreDistinct) {
  std::set<std::string_view> seen;
  for (const KeyRow& row : kKeyTable) EXPECT_TRUE(seen.insert(row.name).second) << "'" << row.name << "'";
}

// Key names are cut to 20 characters and upper-cased before the lookup, so a
// longer name, or one with a lower-case letter, could never be found.
TEST(KeyTable, NamesAreFindable) {
  for (const KeyRow& row : kKeyTable) {
    SCOPED_TRACE("'" + std::string(row.name) + "'");
    EXPECT_GE(row.name.size(), 1U);
    EXPECT_LE(row.name.size(), 20U);
    for (const char ch : row.name) EXPECT_FALSE(std::islower(static_cast<unsigned char>(ch)));
  }
}

// A combination of 00 00 makes a key name with that prefix "not found", so
// the no-key pattern decides which key names a macro may use at all.
TEST(KeyTable, MissingCombinationsMatchTheDataFile) {
  const std::vector<DataKey> keys = read_keys();
  ASSERT_EQ(keys.size(), kKeyTable.size());
  constexpr KeyCode no_key{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const KeyRow& row = kKeyTable[i];
    SCOPED_TRACE("row " + std::to_string(i + 1) + " '" + std::string(row.name) + "'");
    EXPECT_NE(row.plain, no_key) << "every key has a plain code";
    const std::array<KeyCode, 4> codes = codes_of(row);
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_EQ(codes[c] == no_key, keys[i].codes[c] == no_key) << kCombinationNames[c];
  }
}

}  // namespace
}  // namespace quorc
