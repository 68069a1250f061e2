// What the README states about the code, checked against the code.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diag/errors.hpp"

namespace quorc::test {
namespace {

std::string readme() {
  std::ifstream in(std::string(QUORC_SOURCE_DIR) + "/README.md");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The cells of a table row "| a | b | c |", trimmed.
std::vector<std::string> cells(std::string_view row) {
  std::vector<std::string> all;
  std::size_t start = row.find('|') + 1;
  for (std::size_t bar = row.find(" |", start); bar != std::string_view::npos; bar = row.find(" |", start)) {
    std::string_view cell = row.substr(start, bar - start);
    while (cell.starts_with(' ')) cell.remove_prefix(1);
    all.emplace_back(cell);
    start = bar + 2;
  }
  return all;
}

// The body rows of the table whose header row is `header`.
std::vector<std::vector<std::string>> table(const std::string& text, std::string_view header) {
  std::vector<std::vector<std::string>> rows;
  std::size_t at = text.find(header);
  if (at == std::string::npos) return rows;
  at = text.find('\n', text.find('\n', at) + 1) + 1;  // past the header and the rule
  while (at < text.size() && text[at] == '|') {
    const std::size_t end = text.find('\n', at);
    rows.push_back(cells(std::string_view(text).substr(at, end - at)));
    at = end + 1;
  }
  return rows;
}

// The message as the README shows it: the quoted detail as *name*.
std::string shown(std::string_view format) {
  std::string text(format);
  if (const std::size_t open = text.find('{'); open != std::string::npos) {
    text[open] = '*';
    text[text.find('}', open)] = '*';
  }
  return text;
}

TEST(Readme, TheErrorTableIsTheCompilersOwn) {
  std::vector<std::pair<std::string, std::string>> expected;
  for (const ErrorRow& row : kErrorTable) {
    expected.emplace_back(std::to_string(static_cast<int>(row.number)), shown(row.format));
  }
  std::vector<std::pair<std::string, std::string>> listed;
  for (const std::vector<std::string>& row : table(readme(), "| number | message | notes |")) {
    ASSERT_EQ(row.size(), 3u);
    listed.emplace_back(row[0], row[1]);
  }
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace quorc::test
