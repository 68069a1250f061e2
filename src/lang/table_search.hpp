// How the language tables are searched. A name lookup takes the first row,
// in table order, whose name equals the name exactly, so a later row of the
// same name is never reached; a lookup by bytes likewise takes the first row
// that has them.
#pragma once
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

}  // namespace quorc
