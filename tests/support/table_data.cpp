/*
 * Reads a data file from the source tree, wherever the test runs, into rows of text fields,
 * skipping blank lines.
 */
#include "support/table_data.hpp"

#include <fstream>
#include <stdexcept>

namespace quorc::test {

std::vector<DataRow> read_table_data(std::string_view file_name) {
  const std::string path = std::string(QUORC_SOURCE_DIR) + "/tests/data/" + std::string(file_name);
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<DataRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    DataRow row;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      // Without a further tab the count is huge and substr stops at the line's end. Empty fields
      // are kept, so columns keep their index.
      row.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace quorc::test
