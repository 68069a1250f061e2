// How the language tables are searched. A name lookup takes the first row,
// in table order, whose name equals the name exactly, so a later row of the
// same name is never reached; a lookup by bytes likewise takes the first row
// that has them.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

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
template <typename Row>
constexpr const Row* find_named_row(std::span<const Row> table, std::string_view name) {
  if (name.size() < 2) return nullptr;
  return find_first_named(table, name);
}

// A hash table of the row numbers of a table by name, built at compile time,
// that holds the first row of each name in table order: a lookup hashes the
// name and compares it with about one row instead of with every row.
inline constexpr std::uint16_t kNoRow = 0xFFFF;
template <std::size_t N>
struct NameIndex {
  std::array<std::uint16_t, std::bit_ceil(2 * N)> slots{};  // row numbers; kNoRow where empty
};

// FNV-1a over the bytes of the name.
constexpr std::uint32_t name_hash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// A name with its hash, worked out once for all the tables it is looked up in.
struct NameKey {
  std::string_view name;
  std::uint32_t hash = 0;
};

constexpr NameKey name_key(std::string_view name) { return NameKey{name, name_hash(name)}; }

// The slot that holds the name, or the empty slot where it would go.
template <typename Row, std::size_t N>
constexpr std::size_t slot_of(const std::array<Row, N>& table, const NameIndex<N>& index, NameKey key) {
  const std::size_t mask = index.slots.size() - 1;
  std::size_t slot = key.hash & mask;
  while (index.slots[slot] != kNoRow && !same_name(table[index.slots[slot]].name, key.name)) slot = (slot + 1) & mask;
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

// The first row, in table order, named exactly the key's name, or none.
template <typename Row, std::size_t N>
constexpr const Row* find_indexed(const std::array<Row, N>& table, const NameIndex<N>& index, NameKey key) {
  const std::uint16_t row = index.slots[slot_of(table, index, key)];
  return row == kNoRow ? nullptr : &table[row];
}

// The same for a name not hashed yet.
template <typename Row, std::size_t N>
constexpr const Row* find_indexed(const std::array<Row, N>& table, const NameIndex<N>& index, std::string_view name) {
  return find_indexed(table, index, name_key(name));
}

// find_named_row through an index.
template <typename Row, std::size_t N>
constexpr const Row* find_indexed_row(const std::array<Row, N>& table, const NameIndex<N>& index, NameKey key) {
  if (key.name.size() < 2) return nullptr;
  return find_indexed(table, index, key);
}

// The same for a name not hashed yet.
template <typename Row, std::size_t N>
constexpr const Row* find_indexed_row(const std::array<Row, N>& table, const NameIndex<N>& index, std::string_view name) {
  return find_indexed_row(table, index, name_key(name));
}

}  // namespace quorc
