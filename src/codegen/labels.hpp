// Labels and the references to them: a reference emits the label's number,
// which is replaced by the label's address when the macro ends.
#pragma once
#include <cstdint>
#include <string_view>

#include "diag/diagnostics.hpp"

namespace quorc {

struct MacroCode;

// The label's number, created undefined if new; errors 5, 6 and 10 leave.
std::uint16_t find_label(MacroCode& code, std::string_view name, bool defining);
// Records the current code position as the place of a label number.
void record_fixup(MacroCode& code);
// Records where the source names the label of the reference recorded last,
// for the diagnostics stream.
void note_fixup_place(MacroCode& code, Span place);
// Replaces every recorded label number by the label's address. Only a macro
// without an error is resolved, and there every recorded position holds the
// number find_label gave its reference.
void resolve_labels(MacroCode& code);

}  // namespace quorc
