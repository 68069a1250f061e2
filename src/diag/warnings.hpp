// The warnings: traps of the language that compile without an error. Each
// has a name (-W<name>), and its row says what it catches, a source that
// falls into it and the same source mended; the option parser, the reference
// (docs/warnings.md) and the tests all read this one list.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorc {

// Each row: the enumerator, the name, what it catches, a source with the
// trap, the source mended. A row's texts stand in one line each.
#define QUORC_WARNINGS(X)                                                                                              \
  X(precedence, "precedence",                                                                                          \
    "A comparison whose result is then combined by AND or OR, compared again or computed with, without parentheses: " \
    "operators apply strictly from left to right, so `A = 1 AND B = 2` is `((A = 1) AND B) = 2`.",                     \
    "$MACRO M;\n  DEF_INT(A, B);\n  A := 1;\n  B := 2;\n  IF A = 1 AND B = 2 THEN\n    BEEP;\n  END;\nEND_MACRO;\n", \
    "$MACRO M;\n  DEF_INT(A, B);\n  A := 1;\n  B := 2;\n  IF (A = 1) AND (B = 2) THEN\n    BEEP;\n  END;\nEND_MACRO;\n") \
  X(key_list, "key-list",                                                                                              \
    "A `,` or a blank between bracketed keys in a `KEY_IN` list: every character of the list is a key, so "            \
    "`KEY_IN(<ENTER>, <HOME>)` sends Enter, a comma, a blank and Home.",                                               \
    "$MACRO M;\n  KEY_IN(<ENTER>, <HOME>);\nEND_MACRO;\n", "$MACRO M;\n  KEY_IN(<ENTER><HOME>);\nEND_MACRO;\n")         \
  X(unused_variable, "unused-variable", "A variable that is declared and never read.",                                 \
    "$MACRO M;\n  DEF_INT(N, UNUSED);\n  N := 1;\n  GOTO_LINE(N);\nEND_MACRO;\n",                                      \
    "$MACRO M;\n  DEF_INT(N);\n  N := 1;\n  GOTO_LINE(N);\nEND_MACRO;\n")                                              \
  X(unset_variable, "unset-variable", "A variable that is read but never assigned in the macro: its value is 0 or empty.", \
    "$MACRO M;\n  DEF_INT(N);\n  GOTO_LINE(N);\nEND_MACRO;\n",                                                         \
    "$MACRO M;\n  DEF_INT(N);\n  N := 5;\n  GOTO_LINE(N);\nEND_MACRO;\n")                                              \
  X(unused_label, "unused-label", "A label that no `GOTO` or `CALL` names.",                                           \
    "$MACRO M;\nSTART:\n  BEEP;\nEND_MACRO;\n", "$MACRO M;\n  BEEP;\nEND_MACRO;\n")                                    \
  X(unreachable, "unreachable",                                                                                        \
    "A statement right after an unconditional `GOTO` or a `RET` that no label makes reachable: it never runs.",        \
    "$MACRO M;\n  GOTO DONE;\n  BEEP;\nDONE:\nEND_MACRO;\n", "$MACRO M;\n  GOTO DONE;\nAGAIN:\n  BEEP;\nDONE:\n  GOTO_LINE(1);\n  IF AT_EOF THEN\n    GOTO AGAIN;\n  END;\nEND_MACRO;\n") \
  X(shadow, "shadow",                                                                                                  \
    "A variable declared with the name of a statement keyword, an editor command or a system variable, which wins "    \
    "where a statement begins: `DEF_INT(DIR); DIR := 5;` calls the command DIR.",                                      \
    "$MACRO M;\n  DEF_INT(DIR);\n  GOTO_LINE(DIR);\nEND_MACRO;\n", "$MACRO M;\n  DEF_INT(DIRS);\n  DIRS := 1;\n  GOTO_LINE(DIRS);\nEND_MACRO;\n") \
  X(empty_block, "empty-block", "An `IF`, `ELSE` or `WHILE` block with no statement.",                                 \
    "$MACRO M;\n  IF AT_EOF THEN\n  END;\nEND_MACRO;\n", "$MACRO M;\n  IF AT_EOF THEN\n    BEEP;\n  END;\nEND_MACRO;\n") \
  X(name_cut, "name-cut",                                                                                              \
    "A word longer than the 255 characters the compiler keeps, or a variable name longer than the 20 characters "      \
    "that count, so that two such names can be one variable.",                                                         \
    "$MACRO M;\n  DEF_INT(LINE_COUNT_OF_THE_BLOCK);\n  LINE_COUNT_OF_THE_BLOCK := 1;\n  GOTO_LINE(LINE_COUNT_OF_THE_BLOCK);\nEND_MACRO;\n", \
    "$MACRO M;\n  DEF_INT(BLOCK_LINES);\n  BLOCK_LINES := 1;\n  GOTO_LINE(BLOCK_LINES);\nEND_MACRO;\n")                \
  X(duplicate_macro, "duplicate-macro", "Two macros of one name in a file: the editor finds only one of them.",       \
    "$MACRO M;\nEND_MACRO;\n$MACRO M;\nEND_MACRO;\n", "$MACRO M;\nEND_MACRO;\n$MACRO N;\nEND_MACRO;\n")                 \
  X(duplicate_key, "duplicate-key",                                                                                    \
    "Two macros of a file assigned to one key, or one key bound twice in a macro: only one binding holds.",            \
    "$MACRO M TO <F2>;\nEND_MACRO;\n$MACRO N TO <F2>;\nEND_MACRO;\n",                                                  \
    "$MACRO M TO <F2>;\nEND_MACRO;\n$MACRO N TO <F3>;\nEND_MACRO;\n")                                                  \
  X(macro_file, "macro-file",                                                                                          \
    "A second `$MACRO_FILE` directive: the first one names the file. It is warning 30 on the console too, always.",    \
    "$MACRO_FILE A;\n$MACRO_FILE B;\n$MACRO M;\nEND_MACRO;\n", "$MACRO_FILE A;\n$MACRO M;\nEND_MACRO;\n")
/* the end of the list */

enum class Warning : std::uint8_t {
#define QUORC_WARNING_ENUMERATOR(id, name, summary, example, mended) id,
  QUORC_WARNINGS(QUORC_WARNING_ENUMERATOR)
#undef QUORC_WARNING_ENUMERATOR
};

struct WarningRow {
  Warning id;
  std::string_view name;     // after -W
  std::string_view summary;  // what it catches
  std::string_view example;  // a source that falls into it
  std::string_view mended;   // the same source mended, which gives no warning
};

inline constexpr std::array kWarningTable = std::to_array<WarningRow>({
#define QUORC_WARNING_ROW(id, name, summary, example, mended) {Warning::id, name, summary, example, mended},
    QUORC_WARNINGS(QUORC_WARNING_ROW)
#undef QUORC_WARNING_ROW
});

constexpr const WarningRow& warning_row(Warning warning) { return kWarningTable[static_cast<std::size_t>(warning)]; }

// The warning of that name (as after -W), if any.
constexpr std::optional<Warning> find_warning(std::string_view name) {
  for (const WarningRow& row : kWarningTable) {
    if (row.name == name) return row.id;
  }
  return std::nullopt;
}

// The warnings asked for, and whether they are errors. The second
// $MACRO_FILE is on unless turned off: the console always shows it.
struct WarningSet {
  std::bitset<kWarningTable.size()> on{1ull << static_cast<unsigned>(Warning::macro_file)};
  bool as_errors = false;
  bool any_option = false;  // a -W option was given: the stream is on

  bool enabled(Warning warning) const { return on[static_cast<std::size_t>(warning)]; }
  // Whether any warning but the always-on second $MACRO_FILE was asked for.
  bool any_enabled() const { return (on & ~decltype(on)(1ull << static_cast<unsigned>(Warning::macro_file))).any(); }
};

// Applies -Wall, -W<name>, -Wno-<name> or -Werror (upper-cased, as every
// option is compared); false when the parameter is none of them.
bool apply_warning_option(WarningSet& set, std::string_view upcased_param);

}  // namespace quorc
