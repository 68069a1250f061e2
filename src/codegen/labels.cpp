#include "codegen/labels.hpp"

#include "codegen/emit.hpp"
#include "diag/errors.hpp"
#include "driver/run_state.hpp"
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
  for (std::size_t i = 0; i < tables.labels.size(); ++i) {
    if (same_text(tables.labels[i].name, name)) return static_cast<std::uint16_t>(i + 1);
  }
  return 0;
}

// Error 27 or 14 for a reference whose label was never defined.
void report_undefined_label(Run& run, const Label& label) {
  const bool block_label = label.name.starts_with(kBlockLabelPrefix);
  report_error(run, block_label ? Error::end_not_found : Error::label_not_found, label.name);
}

}  // namespace

std::uint16_t find_label(Run& run, std::string_view name, bool defining) {
  const std::string copy = upcased(name);
  if (copy.size() > kNameMax) {
    report_error(run, Error::label_too_long);
    return 0;
  }
  MacroTables& tables = run.tables;
  if (const std::uint16_t number = label_number(tables, copy); number != 0) {
    Label& label = tables.labels[number - 1u];
    if (!defining) return number;
    if (label.defined) {
      report_error(run, Error::duplicate_label);
      return 0;
    }
    label.defined = true;
    return number;
  }
  if (tables.labels.size() >= kMaxLabels) {
    report_error(run, Error::too_many_labels);
    return 0;
  }
  tables.labels.push_back(Label{kUndefinedAddress, copy, defining});
  return static_cast<std::uint16_t>(tables.labels.size());
}

void record_fixup(Run& run) {
  MacroTables& tables = run.tables;
  // Past the list's room a reference would keep its label number in place of
  // an address: corrupt code, so it is an error instead.
  if (tables.fixups.size() >= kMaxFixups) {
    report_error(run, Error::too_many_references);
    return;
  }
  tables.fixups.push_back(code_position(run));
}

void resolve_labels(Run& run) {
  MacroTables& tables = run.tables;
  for (const std::uint16_t position : tables.fixups) {
    const Label& label = tables.labels[read_word(run, position) - 1u];
    if (label.address == kUndefinedAddress) {
      report_undefined_label(run, label);
      return;
    }
    patch_word(run, position, label.address);
  }
}

void reset_labels(Run& run) { run.tables.labels.clear(); }

}  // namespace quorc
