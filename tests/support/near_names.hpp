// Names and the names one step from them, for the tests of the lookups by
// name: a lookup must find each name and must not mistake any near miss for it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quorc::test {

// The name and its near misses: cut short at either end, one character
// longer, in lower case, with the first, the middle or the last character
// changed (which leaves the length and most of the bytes as they were).
inline void add_name_and_near_misses(std::vector<std::string>& names, std::string_view text) {
  const std::string name(text);
  names.push_back(name);
  names.push_back(name + "X");
  names.push_back(name + "_");
  if (name.empty()) return;
  names.push_back(name.substr(0, name.size() - 1));
  names.push_back(name.substr(1));
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  names.push_back(lower);
  for (const std::size_t at : {std::size_t{0}, name.size() / 2, name.size() - 1}) {
    std::string changed = name;
    changed[at] = static_cast<char>(changed[at] + 1);
    names.push_back(changed);
  }
}

// Every name of a table and its near misses, with a few names of no table.
template <typename Table>
std::vector<std::string> names_and_near_misses(const Table& table) {
  std::vector<std::string> names = {"", "A", "ZZZZZZZZ", "~"};
  for (const auto& row : table) add_name_and_near_misses(names, row.name);
  return names;
}

}  // namespace quorc::test
