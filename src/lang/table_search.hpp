// How the language tables are searched. A name lookup takes the first row,
// in table order, whose name equals the name exactly, so a later row of the
// same name is never reached; a lookup by bytes likewise takes the first row
// that has them.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorc {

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
  return find_first(table, [name](const Row& row) { return row.name == name; });
}

// Commands, functions and system variables: names of fewer than two
// characters are never looked up, so a one-letter token is never one of them.
template <typename Row>
constexpr const Row* find_named_row(std::span<const Row> table, std::string_view name) {
  if (name.size() < 2) return nullptr;
  return find_first_named(table, name);
}

// The row numbers of a table sorted by name, rows of one name in table order,
// built at compile time: a binary search then finds the row that the search
// in table order finds first, without comparing the name with every row.
template <std::size_t N>
using NameIndex = std::array<std::uint16_t, N>;

// Sorts the row numbers of `table` by name, then by number.
template <typename Row, std::size_t N>
constexpr NameIndex<N> build_name_index(const std::array<Row, N>& table) {
  NameIndex<N> index{};
  for (std::size_t i = 0; i < N; ++i) index[i] = static_cast<std::uint16_t>(i);
  std::sort(index.begin(), index.end(), [&table](std::uint16_t a, std::uint16_t b) {
    return table[a].name < table[b].name || (table[a].name == table[b].name && a < b);
  });
  return index;
}

// The first row, in table order, named exactly `name`, or none.
template <typename Row, std::size_t N>
constexpr const Row* find_indexed(const std::array<Row, N>& table, const NameIndex<N>& index, std::string_view name) {
  const auto found = std::lower_bound(index.begin(), index.end(), name,
                                      [&table](std::uint16_t row, std::string_view key) { return table[row].name < key; });
  if (found == index.end() || table[*found].name != name) return nullptr;
  return &table[*found];
}

// find_named_row through an index.
template <typename Row, std::size_t N>
constexpr const Row* find_indexed_row(const std::array<Row, N>& table, const NameIndex<N>& index, std::string_view name) {
  if (name.size() < 2) return nullptr;
  return find_indexed(table, index, name);
}

}  // namespace quorc
