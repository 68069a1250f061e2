// The per-macro tables: labels, the references waiting for a label's address,
// and variables. Reserved once at start-up, emptied for every macro.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag/diagnostics.hpp"
#include "lang/table_search.hpp"
#include "lang/limits.hpp"
#include "lang/types.hpp"

namespace quorc {

inline constexpr std::size_t kMaxLabels = 500;
inline constexpr std::size_t kMaxFixups = 2000;
inline constexpr std::uint16_t kMaxSlot = 255;
// The characters of a variable or label name that count: a variable's name
// is cut to them, a longer label is an error. A macro's name has a limit of
// its own, in the record.
inline constexpr std::size_t kIdentifierMax = 20;
inline constexpr std::uint16_t kUndefinedAddress = 0xFFFF;
// Hash slots for the names of labels and variables: powers of two, at
// least twice the entries, so that a probe ends after a few slots.
inline constexpr std::size_t kLabelSlots = 1024;
inline constexpr std::size_t kVariableSlots = 512;
inline constexpr std::uint16_t kNotIndexed = 0xFFFF;  // an entry whose name an earlier entry has

struct Label {
  std::uint16_t address = kUndefinedAddress;
  std::string name;  // upper case, up to 20 characters
  bool defined = false;
  bool referenced = false;  // a GOTO or CALL names it
  std::uint16_t index_slot = kNotIndexed;  // its slot in label_index
  NameWords words{};  // of the name
};

struct Variable {
  TypeCode type = TypeCode::integer;
  std::uint8_t slot = 0;  // 1-based number within its type
  std::string name;       // as declared, cut to 20 characters
  std::uint16_t index_slot = kNotIndexed;  // its slot in variable_index
  NameWords words{};      // of the name
};

struct MacroTables {
  std::vector<Label> labels;                   // numbered from 1
  std::vector<std::uint16_t> fixups;           // code positions of label numbers
  std::vector<Span> fixup_places;              // the label names of the references, when they are kept
  std::vector<Variable> variables;             // in declaration order
  std::array<std::uint16_t, 4> slot_counts{};  // string, integer, real, character
  // Some variable's name begins with a digit, as a number does: until one
  // does, a word that begins with a digit is a number without a lookup.
  bool digit_named_variable = false;
  // The 1-based number of the first entry of each name, 0 where empty, at
  // the slot of the name's hash or after it.
  std::array<std::uint16_t, kLabelSlots> label_index{};
  std::array<std::uint16_t, kVariableSlots> variable_index{};
};

// The slot of `index` that holds the number of the first entry named as
// the key, or the empty slot where that number would go.
template <typename Entry, std::size_t Slots>
std::size_t name_slot(const std::array<std::uint16_t, Slots>& index, const std::vector<Entry>& entries, const NameKey& key) {
  std::size_t slot = hash_slot<Slots>(key.hash);
  while (index[slot] != 0) {
    const Entry& entry = entries[index[slot] - 1u];
    if (same_key(key, entry.name, entry.words)) break;
    slot = (slot + 1) & (Slots - 1);
  }
  return slot;
}

// Adds the entry, entered in the index unless an earlier one has its name.
template <typename Entry, std::size_t Slots>
void add_named_entry(std::array<std::uint16_t, Slots>& index, std::vector<Entry>& entries, Entry entry) {
  const NameKey key = name_key(entry.name);
  const std::size_t slot = name_slot(index, entries, key);
  const bool first = index[slot] == 0;
  entry.words = key.words;
  if (first) entry.index_slot = static_cast<std::uint16_t>(slot);
  entries.push_back(std::move(entry));
  if (first) index[slot] = static_cast<std::uint16_t>(entries.size());
}

// Empties the entries and their index.
template <typename Entry, std::size_t Slots>
void clear_named_entries(std::array<std::uint16_t, Slots>& index, std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    if (entry.index_slot != kNotIndexed) index[entry.index_slot] = 0;
  }
  entries.clear();
}

}  // namespace quorc
