// Counted-string helpers shared by the whole compiler. Every stored string
// has a fixed maximum; a longer value is cut when it is stored.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quorc {

// Exact comparison: same length, same characters, case counts.
bool same_text(std::string_view a, std::string_view b);

// Upper-cases a to z in place; every other byte stays as it is.
void upcase_text(std::string& text);

// A copy of `text` upper-cased as by upcase_text.
std::string upcased(std::string_view text);

// The first `max` characters of `text` (all of it when shorter).
std::string cut(std::string_view text, std::size_t max);

// Decimal text of an unsigned number, without leading zeros or blanks.
std::string decimal(unsigned long value);

}  // namespace quorc
