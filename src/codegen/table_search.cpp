/*
 * Finds an operator's row by a linear scan in which name and left operand type must both match.
 */
#include "codegen/table_search.hpp"

#include "tables/operator_table.hpp"

namespace quorc {

const OperatorRow* find_operator_row(std::string_view name, TypeCode left) {
  for (const OperatorRow& row : kOperatorTable) {
    if (row.name == name && row.operand == static_cast<std::uint8_t>(left)) return &row;
  }
  return nullptr;
}

}  // namespace quorc
