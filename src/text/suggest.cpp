#include "text/suggest.hpp"

#include <algorithm>
#include <vector>

namespace quorc {

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Three rows of the table: two back for a swap, one back and this one.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    before.swap(previous);
    previous.swap(row);
  }
  return previous[b.size()];
}

void NearestName::consider(std::string_view candidate) {
  if (candidate.empty() || candidate == name) return;
  // A candidate whose length alone differs by more than the limit cannot be near.
  const std::size_t longer = std::max(candidate.size(), name.size());
  const std::size_t shorter = std::min(candidate.size(), name.size());
  if (longer - shorter >= distance) return;
  const std::size_t d = edit_distance(name, candidate);
  if (d < distance) {
    distance = d;
    best = candidate;
  }
}

std::string NearestName::found() const {
  const std::size_t limit = std::max<std::size_t>(1, name.size() / 3);
  return distance <= limit ? best : std::string();
}

}  // namespace quorc
