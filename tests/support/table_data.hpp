// Reads a test data file of TAB-separated fields, one row per line; lines
// that begin with '#' are comments.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quorc::test {

using DataRow = std::vector<std::string>;

// The rows of tests/data/<file_name>.
std::vector<DataRow> read_table_data(std::string_view file_name);

}  // namespace quorc::test
