/*
 * Turns one upper-cased -W parameter into changes to a WarningSet, matching names against the
 * warning table; successive calls accumulate, so a later option overrides an earlier one.
 */
#include "diag/warnings.hpp"

#include <string>

#include "text/text.hpp"

namespace quorc {

bool apply_warning_option(WarningSet& set, std::string_view upcased_param) {
  constexpr std::string_view kPrefix = "-W";
  constexpr std::string_view kNegation = "NO-";
  if (!upcased_param.starts_with(kPrefix)) return false;
  std::string_view name = upcased_param.substr(kPrefix.size());
  if (name == "ALL") {
    set.on.set();
  } else if (name == "ERROR") {
    set.as_errors = true;
  } else {
    // Only table names can be negated: NO-ALL and NO-ERROR match no row and are refused.
    const bool negated = name.starts_with(kNegation);
    if (negated) name.remove_prefix(kNegation.size());
    const WarningRow* found = nullptr;
    for (const WarningRow& row : kWarningTable) {
      if (upcased(row.name) == name) found = &row;
    }
    // Returning here leaves the set untouched, any_option included.
    if (found == nullptr) return false;
    set.on.set(static_cast<std::size_t>(found->id), !negated);
  }
  set.any_option = true;
  return true;
}

}  // namespace quorc
