// Lookups in the language tables. Each takes the first row, in table order,
// whose name equals the looked-up name exactly; a later row of the same name
// is never reached.
#pragma once
#include <span>
#include <string_view>

#include "codegen/type_code.hpp"
#include "tables/rows.hpp"

namespace quorc {

// The first row named exactly `name`, or none.
template <typename Row>
const Row* find_first_named(std::span<const Row> table, std::string_view name) {
  for (const Row& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Commands, functions and system variables: names of fewer than two
// characters are never looked up, so a one-letter token is never one of them.
template <typename Row>
const Row* find_named_row(std::span<const Row> table, std::string_view name) {
  if (name.size() < 2) return nullptr;
  return find_first_named(table, name);
}

// The operator of that name for operands of the left value's type, or none.
const OperatorRow* find_operator_row(std::string_view name, TypeCode left);

}  // namespace quorc
