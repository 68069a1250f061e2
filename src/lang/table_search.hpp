// How the language tables are searched. A name lookup takes the first row,
// in table order, whose name equals the name exactly, so a later row of the
// same name is never reached; a lookup by bytes likewise takes the first row
// that has them.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace quorc {

// Exact comparison: same length, same characters, case counts. Written out
// rather than left to the library's memcmp: the names compared are short,
// for which the call costs more than the comparison.
constexpr bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The first row for which `matches` holds, or none.
template <typename Row, typename Match>
constexpr const Row* find_first(std::span<const Row> table, Match matches) {
  for (const Row& row : table) {
    if (matches(row)) return &row;
  }
  return nullptr;
}

// The first row named exactly `name`, or none.
template <typename Row>
constexpr const Row* find_first_named(std::span<const Row> table, std::string_view name) {
  return find_first(table, [name](const Row& row) { return same_name(row.name, name); });
}

// Commands, functions and system variables: names of fewer than two
// characters are never looked up, so a one-letter token is never one of them.
inline constexpr std::size_t kShortestRowName = 2;
template <typename Row>
constexpr const Row* find_named_row(std::span<const Row> table, std::string_view name) {
  if (name.size() < kShortestRowName) return nullptr;
  return find_first_named(table, name);
}

// ---- Names as words ---------------------------------------------------------
// A name is hashed and compared a machine word at a time: its first bytes and
// its last bytes, loaded as two words (of 8, 4 or 2 bytes, by its length) that
// overlap where the name is short, hold every byte of a name of up to 16
// characters, so that two such names of the same length are equal exactly
// when their words are. Only a longer name compares the bytes between them.
// Nothing is read outside the name.

// The first and the last bytes of a name, first byte lowest.
struct NameWords {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  friend constexpr bool operator==(const NameWords&, const NameWords&) = default;
};

// The names that the two words hold whole.
inline constexpr std::size_t kWordsCoverAll = 16;

// `Count` bytes from `at`, the first lowest: one load where the host is little-endian.
template <std::size_t Count>
constexpr std::uint64_t load_word(const char* at) {
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
    std::conditional_t<Count == 8, std::uint64_t, std::conditional_t<Count == 4, std::uint32_t, std::uint16_t>> word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < Count; ++i) word |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  return word;
}

// A name of two or three characters is its first two and its last two
// bytes, a name of one character that byte.
constexpr NameWords name_words(std::string_view name) {
  const char* at = name.data();
  const std::size_t size = name.size();
  if (size >= 8) return {load_word<8>(at), load_word<8>(at + size - 8)};
  if (size >= 4) return {load_word<4>(at), load_word<4>(at + size - 4)};
  if (size >= 2) return {load_word<2>(at), load_word<2>(at + size - 2)};
  if (size == 1) return {static_cast<unsigned char>(at[0]), 0};
  return {};
}

// A name with its words and its hash, worked out once for all the tables it
// is looked up in. Whoever has the words at hand already may fill it in.
struct NameKey {
  std::string_view name;
  NameWords words{};
  std::uint64_t hash = 0;  // its top bits choose a slot
};

// A multiply over the two words and the length: its top bits depend on
// every byte the words hold.
constexpr std::uint64_t words_hash(NameWords words, std::size_t size) {
  return (words.head ^ std::rotl(words.tail, 32) ^ size) * 0x9E3779B97F4A7C15u;
}

constexpr NameKey name_key(std::string_view name) {
  const NameWords words = name_words(name);
  return NameKey{name, words, words_hash(words, name.size())};
}

// The slot of a hash among `Slots` (a power of two, at least 2): its top bits.
template <std::size_t Slots>
constexpr std::size_t hash_slot(std::uint64_t hash) {
  static_assert(std::has_single_bit(Slots) && Slots >= 2);
  return static_cast<std::size_t>(hash >> (64 - std::countr_zero(Slots)));
}

// The bytes of two names of the same length past 16 characters, between
// their first and their last eight.
constexpr bool same_middle(std::string_view a, std::string_view b) {
  for (std::size_t at = 8; at + 8 < a.size(); at += 8) {
    if (load_word<8>(a.data() + at) != load_word<8>(b.data() + at)) return false;
  }
  return true;
}

// True when the key's name is `name`, whose words are `words`.
constexpr bool same_key(const NameKey& key, std::string_view name, NameWords words) {
  return key.name.size() == name.size() && key.words == words &&
         (name.size() <= kWordsCoverAll || same_middle(key.name, name));
}

// ---- One table by name --------------------------------------------------------
// A hash table of the row numbers of a table by name, built at compile time,
// that holds the first row of each name in table order: a lookup hashes the
// name and compares it with about one row instead of with every row.
inline constexpr std::uint16_t kNoRow = 0xFFFF;
template <std::size_t N>
struct NameIndex {
  std::array<std::uint16_t, std::bit_ceil(2 * N)> slots{};  // row numbers; kNoRow where empty
};

// The slot that holds the name, or the empty slot where it would go.
template <typename Row, std::size_t N>
constexpr std::size_t slot_of(const std::array<Row, N>& table, const NameIndex<N>& index, const NameKey& key) {
  constexpr std::size_t kSlots = std::bit_ceil(2 * N);
  std::size_t slot = hash_slot<kSlots>(key.hash);
  while (index.slots[slot] != kNoRow && !same_name(table[index.slots[slot]].name, key.name)) slot = (slot + 1) & (kSlots - 1);
  return slot;
}

// Enters every row in table order; a later row of a name already entered is
// left out, as the search in table order never reaches it.
template <typename Row, std::size_t N>
constexpr NameIndex<N> build_name_index(const std::array<Row, N>& table) {
  NameIndex<N> index{};
  index.slots.fill(kNoRow);
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t slot = slot_of(table, index, name_key(table[i].name));
    if (index.slots[slot] == kNoRow) index.slots[slot] = static_cast<std::uint16_t>(i);
  }
  return index;
}

// The row of that number, or none for kNoRow.
template <typename Row, std::size_t N>
constexpr const Row* row_or_none(const std::array<Row, N>& table, std::uint16_t row) {
  return row == kNoRow ? nullptr : &table[row];
}

// The first row, in table order, named exactly the key's name, or none.
template <typename Row, std::size_t N>
constexpr const Row* find_indexed(const std::array<Row, N>& table, const NameIndex<N>& index, const NameKey& key) {
  return row_or_none(table, index.slots[slot_of(table, index, key)]);
}

// The same for a name not hashed yet.
template <typename Row, std::size_t N>
constexpr const Row* find_indexed(const std::array<Row, N>& table, const NameIndex<N>& index, std::string_view name) {
  return find_indexed(table, index, name_key(name));
}

// find_named_row through an index.
template <typename Row, std::size_t N>
constexpr const Row* find_indexed_row(const std::array<Row, N>& table, const NameIndex<N>& index, const NameKey& key) {
  if (key.name.size() < kShortestRowName) return nullptr;
  return find_indexed(table, index, key);
}

// The same for a name not hashed yet.
template <typename Row, std::size_t N>
constexpr const Row* find_indexed_row(const std::array<Row, N>& table, const NameIndex<N>& index, std::string_view name) {
  return find_indexed_row(table, index, name_key(name));
}

// ---- Several tables by name at once ----------------------------------------------
// Where one word may be looked up in several tables in turn, one hash index
// over the names of all of them answers for every table at once: each entry
// holds a name and, for each table, the number of its first row of that
// name (kNoRow where it has none). The tables keep their rows; the index is
// derived from them at compile time.

// A table of such an index, with the shortest name it is ever asked for: a
// row of a shorter name is left out, as its own lookup never finds it.
template <typename Row, std::size_t N>
struct WordTable {
  const std::array<Row, N>* rows;
  std::size_t shortest = 0;
};

template <typename Row, std::size_t N>
constexpr WordTable<Row, N> word_table(const std::array<Row, N>& rows, std::size_t shortest) {
  return WordTable<Row, N>{&rows, shortest};
}

template <std::size_t Tables>
struct WordEntry {
  std::string_view name;
  NameWords words{};
  std::array<std::uint16_t, Tables> rows{};  // in the order the tables were given
};

template <std::size_t Tables, std::size_t Capacity>
struct WordIndex {
  static constexpr std::size_t kCapacity = Capacity;
  // Four slots an entry or more: a name in none of the tables, as most words
  // are in some of their places, meets few full slots before an empty one.
  static constexpr std::size_t kSlots = std::bit_ceil(4 * Capacity);
  static_assert(Capacity < 0xFFFF);
  // Entry 0 is that of every name in no table: a lookup always has an entry.
  std::array<WordEntry<Tables>, Capacity + 1> entries{};
  // The number of an entry in the low 16 bits, and 16 more bits of its name's
  // hash above them, which turn most other names away before their entry is
  // read; 0 where empty.
  std::array<std::uint32_t, kSlots> slots{};
  std::size_t used = 1;
};

// The bits of a hash that a slot of an index of `Slots` keeps beside its entry.
template <std::size_t Slots>
constexpr std::uint32_t hash_tag(std::uint64_t hash) {
  return static_cast<std::uint32_t>(hash >> (48 - std::countr_zero(Slots))) & 0xFFFF0000u;
}

// The slot that holds the key's name, or the empty slot where it would go.
template <std::size_t Tables, std::size_t Capacity>
constexpr std::size_t word_slot(const WordIndex<Tables, Capacity>& index, const NameKey& key) {
  using Index = WordIndex<Tables, Capacity>;
  const std::uint32_t tag = hash_tag<Index::kSlots>(key.hash);
  std::size_t slot = hash_slot<Index::kSlots>(key.hash);
  for (;; slot = (slot + 1) & (Index::kSlots - 1)) {
    const std::uint32_t held = index.slots[slot];
    if (held == 0) return slot;
    if ((held & 0xFFFF0000u) != tag) continue;
    const WordEntry<Tables>& entry = index.entries[held & 0xFFFFu];
    if (same_key(key, entry.name, entry.words)) return slot;
  }
}

// The entry of the key's name; entry 0, of no row, when no table has it.
template <std::size_t Tables, std::size_t Capacity>
constexpr const WordEntry<Tables>& find_word(const WordIndex<Tables, Capacity>& index, const NameKey& key) {
  return index.entries[index.slots[word_slot(index, key)] & 0xFFFFu];
}

// Enters the rows of every table in table order; a table keeps the first
// row of each name. `Capacity` is room for at least as many names as the
// tables have rows.
template <std::size_t Capacity, typename... Rows, std::size_t... Ns>
constexpr WordIndex<sizeof...(Rows), Capacity> build_word_index_within(WordTable<Rows, Ns>... tables) {
  static_assert((Ns + ...) <= Capacity);
  constexpr std::size_t kTables = sizeof...(Rows);
  using Index = WordIndex<kTables, Capacity>;
  Index index{};
  for (WordEntry<kTables>& entry : index.entries) entry.rows.fill(kNoRow);
  std::size_t table = 0;
  const auto enter = [&](const auto& rows, std::size_t shortest) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const NameKey key = name_key(rows[i].name);
      if (key.name.size() < shortest) continue;
      const std::size_t slot = word_slot(index, key);
      if (index.slots[slot] == 0) {
        index.entries[index.used] = WordEntry<kTables>{key.name, key.words, index.entries[0].rows};
        index.slots[slot] = hash_tag<Index::kSlots>(key.hash) | static_cast<std::uint32_t>(index.used++);
      }
      std::uint16_t& row = index.entries[index.slots[slot] & 0xFFFFu].rows[table];
      if (row == kNoRow) row = static_cast<std::uint16_t>(i);
    }
    ++table;
  };
  (enter(*tables.rows, tables.shortest), ...);
  return index;
}

// The same with room for just the rows of the tables.
template <typename... Rows, std::size_t... Ns>
constexpr WordIndex<sizeof...(Rows), (Ns + ...)> build_word_index(WordTable<Rows, Ns>... tables) {
  return build_word_index_within<(Ns + ...)>(tables...);
}

}  // namespace quorc
