// What the README states about the code, checked against the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diag/errors.hpp"

namespace quorc::test {
namespace {

// A document of the tree, by its path from the top.
std::string tree_document(std::string_view path) {
  std::ifstream in(std::string(QUORC_SOURCE_DIR) + "/" + std::string(path));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readme() { return tree_document("README.md"); }
// The internals: the layers, the map of the code, the tests.
std::string internals() { return tree_document("docs/internals.md"); }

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

// The folders of src/ in the layer order the internals give.
std::vector<std::string> layer_order(const std::string& text) {
  std::vector<std::string> order;
  const std::size_t line = text.find(" → ");
  if (line == std::string::npos) return order;
  const std::size_t start = text.rfind('\n', line) + 1;
  std::string_view rest = std::string_view(text).substr(start, text.find('\n', line) - start);
  while (rest.starts_with(' ')) rest.remove_prefix(1);
  for (std::size_t arrow = rest.find(" → "); !rest.empty(); arrow = rest.find(" → ")) {
    order.emplace_back(rest.substr(0, arrow));
    rest = arrow == std::string_view::npos ? std::string_view{} : rest.substr(arrow + std::string_view(" → ").size());
  }
  return order;
}

// What the quoted includes of a file name: "folder/file.hpp".
std::vector<std::string> quoted_includes(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> targets;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#include \"")) targets.push_back(line.substr(10, line.rfind('"') - 10));
  }
  return targets;
}

// The folders that the quoted includes of a file name.
std::vector<std::string> included_folders(const std::filesystem::path& file) {
  std::vector<std::string> folders;
  for (const std::string& target : quoted_includes(file)) folders.push_back(target.substr(0, target.find('/')));
  return folders;
}

// Every folder of src/ is a layer of the documented order, and includes only
// itself and the layers before it.
TEST(Readme, NoFolderIncludesALayerAboveIt) {
  const std::vector<std::string> order = layer_order(internals());
  ASSERT_GE(order.size(), 9u);
  const auto rank = [&order](const std::string& folder) {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), folder) - order.begin());
  };
  const std::filesystem::path src = std::filesystem::path(QUORC_SOURCE_DIR) / "src";
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (entry.is_directory()) {
      EXPECT_LT(rank(entry.path().filename().string()), order.size()) << entry.path() << " is no layer";
      continue;
    }
    const std::string folder = entry.path().parent_path().filename().string();
    for (const std::string& included : included_folders(entry.path())) {
      EXPECT_LE(rank(included), rank(folder)) << entry.path() << " includes " << included;
    }
    ++files;
  }
  EXPECT_GT(files, 50u);
}

// The tests of the language and the record format see nothing of the compiler.
TEST(Readme, TheLanguageTestsIncludeOnlyTheLanguageAndTheRecordFormat) {
  const std::filesystem::path lang_tests = std::filesystem::path(QUORC_SOURCE_DIR) / "tests" / "lang";
  for (const auto& entry : std::filesystem::directory_iterator(lang_tests)) {
    for (const std::string& included : quoted_includes(entry.path())) {
      const bool allowed = included.starts_with("lang/") || included.starts_with("mac/") ||
                           included == "support/bytes.hpp" || included == "support/table_data.hpp" ||
                           included == "support/near_names.hpp";
      EXPECT_TRUE(allowed) << entry.path() << " includes " << included;
    }
  }
}

// Every file or folder of the tree that the README or the internals name in
// backticks is there, so that the map and the change lists cannot point at
// what moved.
TEST(Readme, EveryPathItNamesExists) {
  const std::string text = readme() + internals();
  std::size_t named = 0;
  for (std::size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open + 1)) {
    const std::size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string quoted = text.substr(open + 1, close - open - 1);
    open = close;
    if (quoted.find(' ') != std::string::npos) continue;
    for (const std::string_view root : {"src/", "tests/", "tools/", "docs/", "examples/", "fuzz/", "bench/"}) {
      if (!quoted.starts_with(root)) continue;
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QUORC_SOURCE_DIR) / quoted)) << quoted;
      ++named;
    }
  }
  EXPECT_GT(named, 20u);
}

}  // namespace
}  // namespace quorc::test
