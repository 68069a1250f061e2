#include "codegen/labels.hpp"

#include <algorithm>
#include <array>

#include "codegen/code.hpp"
#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "text/suggest.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// Names that begin so are reserved for blocks, which themselves need no
// labels. No label definition may begin with '%', so a reference to such a
// name stays unresolved; it is reported as an open block (error 27) instead
// of a missing label.
constexpr std::string_view kBlockLabelPrefix = "%%!%";

// The number (1-based) of the label with exactly this name, or 0.
std::uint16_t label_number(const MacroTables& tables, std::string_view name) {
  return tables.label_index[name_slot(tables.label_index, tables.labels, name_key(name))];
}

// What the stream says of a label never defined: the reference that names
// it and, when one is near, the label meant.
Explanation undefined_label_explanation(const MacroCode& code, const Label& label, std::size_t reference) {
  Explanation why;
  if (!explaining(code.diag)) return why;
  const MacroTables& tables = code.tables;
  NearestName nearest{label.name};
  for (const Label& other : tables.labels) {
    if (other.defined) nearest.consider(other.name);
  }
  why.message = "label '" + label.name + "' is not defined in this macro";
  if (const std::string meant = nearest.found(); !meant.empty()) why.message += "; did you mean '" + meant + "'?";
  if (reference < tables.fixup_places.size()) why.where = tables.fixup_places[reference];
  return why;
}

// Error 27 or 14 for a reference whose label was never defined.
[[noreturn]] void fail_undefined_label(MacroCode& code, const Label& label, std::size_t reference) {
  const bool block_label = label.name.starts_with(kBlockLabelPrefix);
  if (block_label) fail(code.diag, Error::end_not_found, label.name);
  fail(code.diag, Error::label_not_found, label.name, undefined_label_explanation(code, label, reference));
}

}  // namespace

std::uint16_t find_label(MacroCode& code, std::string_view name, bool defining) {
  if (name.size() > kIdentifierMax) fail(code.diag, Error::label_too_long);
  std::array<char, kIdentifierMax> upper;  // only its first name.size() characters are read
  std::transform(name.begin(), name.end(), upper.begin(), upcase_char);
  const std::string_view copy(upper.data(), name.size());
  MacroTables& tables = code.tables;
  if (const std::uint16_t number = label_number(tables, copy); number != 0) {
    Label& label = tables.labels[number - 1u];
    if (!defining) {
      label.referenced = true;
      return number;
    }
    if (label.defined) fail(code.diag, Error::duplicate_label);
    label.defined = true;
    return number;
  }
  if (tables.labels.size() >= kMaxLabels) fail(code.diag, Error::too_many_labels);
  add_named_entry(tables.label_index, tables.labels, Label{kUndefinedAddress, std::string(copy), defining, !defining});
  return static_cast<std::uint16_t>(tables.labels.size());
}

void record_fixup(MacroCode& code) {
  MacroTables& tables = code.tables;
  // Past the list's room a reference would keep its label number in place of
  // an address: corrupt code, so it is an error instead.
  if (tables.fixups.size() >= kMaxFixups) fail(code.diag, Error::too_many_references);
  tables.fixups.push_back(code_position(code));
}

void note_fixup_place(MacroCode& code, Span place) {
  if (explaining(code.diag)) code.tables.fixup_places.push_back(place);
}

void resolve_labels(MacroCode& code) {
  MacroTables& tables = code.tables;
  for (std::size_t i = 0; i < tables.fixups.size(); ++i) {
    const std::uint16_t position = tables.fixups[i];
    const Label& label = tables.labels[read_word(code, position) - 1u];
    if (label.address == kUndefinedAddress) fail_undefined_label(code, label, i);
    patch_word(code, position, label.address);
  }
}

}  // namespace quorc
