// "Did you mean": the name nearest to a misspelt one, by the number of
// letters to change, add, drop or swap with a neighbour, and only when it is
// near enough that it was likely meant.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quorc {

// The edits that turn `a` into `b`: a letter changed, added or dropped, or
// two neighbours swapped, each one edit.
std::size_t edit_distance(std::string_view a, std::string_view b);

// Looks through candidates one by one and keeps the nearest; the first of
// equally near ones.
struct NearestName {
  std::string_view name;       // the name written
  std::string best{};
  std::size_t distance = static_cast<std::size_t>(-1);

  void consider(std::string_view candidate);
  // The nearest candidate when it is near enough: at most one edit for every
  // three letters, at least one; empty otherwise.
  std::string found() const;
};

}  // namespace quorc
