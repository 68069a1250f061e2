/*
 * Splits a key name into a combination and a base name, finds the row of the base name and picks
 * its code for the combination; the way back from a code tries each row under the four
 * combinations, plain first.
 */
#include "lang/keys.hpp"

#include <span>

#include "lang/table_search.hpp"

namespace quorc {

namespace {

constexpr std::array kCombinations = {Combination::plain, Combination::shift, Combination::ctrl, Combination::alt};

}  // namespace

KeyNameParts split_key_prefix(std::string_view name) {
  for (const KeyPrefix& prefix : kKeyPrefixes) {
    if (name.starts_with(prefix.text)) return {prefix.combination, name.substr(prefix.text.size())};
  }
  return {Combination::plain, name};
}

const KeyRow* find_key_row(std::string_view name) {
  if (name.empty()) return nullptr;
  return find_indexed(kKeyTable, kKeyIndex, name);
}

KeyCode key_code(const KeyRow& row, Combination combination) {
  switch (combination) {
    case Combination::shift: return row.shift;
    case Combination::ctrl: return row.ctrl;
    case Combination::alt: return row.alt;
    case Combination::plain: break;
  }
  return row.plain;
}

std::optional<NamedKey> find_key_by_code(KeyCode code) {
  // The default KeyCode is never looked up, since a row holding it for some combination would
  // otherwise be returned as a match.
  if (code == KeyCode{}) return std::nullopt;
  for (const KeyRow& row : kKeyTable) {
    for (const Combination combination : kCombinations) {
      if (key_code(row, combination) == code) return NamedKey{&row, combination};
    }
  }
  return std::nullopt;
}

}  // namespace quorc
