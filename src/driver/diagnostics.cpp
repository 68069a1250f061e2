/*
 * Turns an error number into one console line and latches the flags that stop the compile.
 * report_error composes the line from the source name, the scanner's current token and its
 * position, and the message text, then hands it to write_line. The scanner must therefore still
 * stand at the offending token, and diag.expected_text must be filled before error 2 is reported.
 * Once an error has set error_flag, later reports are dropped, warnings included.
 */
#include "driver/diagnostics.hpp"

#include <array>

#include "driver/errors.hpp"
#include "driver/run_state.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// Pairs a number with its whole text; messages that quote a token or an expected text are built in
// error_message instead.
struct FixedMessage {
  int number;
  std::string_view text;
};

// Messages that quote nothing, in number order.
constexpr std::array kFixedMessages = {
    FixedMessage{err::kSemicolon, "';' expected"},
    FixedMessage{err::kLabelTooLong, "Label to Long"},
    FixedMessage{err::kTooManyLabels, "To many labels"},
    FixedMessage{err::kLeftParen, "'(' Expected"},
    FixedMessage{err::kComma, "',' Expected"},
    FixedMessage{err::kRightParen, "')' Expected"},
    FixedMessage{err::kDuplicateLabel, "Duplicate label"},
    FixedMessage{err::kVariableExpected, "Variable expected"},
    FixedMessage{err::kTypeMismatch, "Type Mismatch or Syntax Error"},
    FixedMessage{err::kMacroNameTooLong, "Macro name must be <= 8 characters long"},
    FixedMessage{err::kOutOfVariables, "Out of variables"},
    FixedMessage{err::kKeycodeExpected, "Keycode expected"},
    FixedMessage{err::kModeExpected, "Mode expected"},
    FixedMessage{err::kEndNotFound, "END statement NOT found"},
    FixedMessage{err::kCommandExpected, "$command expected"},
    FixedMessage{err::kOutOfMemory, "Out of Memory for Compiler"},
    FixedMessage{err::kMacroFileDefined, "$MACRO_FILE already defined"},
    FixedMessage{err::kStringTooLong, "String Constant to long"},
    FixedMessage{err::kEditorCommandExpected, "Quorvex command expected"},
    FixedMessage{err::kOperatorExpected, "Operator expected"},
    FixedMessage{err::kTooManyReferences, "Too many label references in one macro"},
    FixedMessage{err::kNestedTooDeeply, "Blocks nested more than 50 deep"},
    FixedMessage{err::kExpressionTooDeep, "Expression nested too deeply"},
    FixedMessage{err::kPrematureEnd, "Premature End of File"},
    FixedMessage{err::kFileNotFound, "File NOT Found"},
    FixedMessage{err::kOutputFile, "Output File Error"},
    FixedMessage{err::kInvalidDebugPc, "Invalid Debugging PC"},
    FixedMessage{err::kDebugNameNeeded, "Macro name needed for debugging"},
    FixedMessage{err::kSourceReadError, "Source file read error"},
    FixedMessage{err::kRuntimeErrorFound, "Runtime Error Found"},
};

// The text of a message that quotes nothing; empty when the number has none.
std::string_view fixed_message(int number) {
  // The search compares numbers, so the table's order does not affect the result; with a number
  // listed twice the first entry would win.
  for (const FixedMessage& m : kFixedMessages) {
    if (m.number == number) return m.text;
  }
  return {};
}

// Builds "<source>(<line>, <column>): ERROR <n>: <message>" or the warning form.
std::string diagnostic_line(const Run& run, int number) {
  const Scanner& scan = run.scan;
  std::string line = upcased(run.settings.source_file_name);
  line += '(';
  line += decimal(scan.token_line);
  line += ", ";
  line += decimal(scan.token_column);
  // The warning form shows no number: "): WARNING " is followed directly by the message.
  if (number == kWarningMacroFileDefined) {
    line += "): WARNING ";
  } else {
    line += "): ERROR ";
    // The number is printed as an unsigned 16-bit value, so -1 would appear as 65535.
    line += decimal(static_cast<unsigned long>(static_cast<std::uint16_t>(number)));
    line += ": ";
  }
  line += error_message(number, scan.token, run.diag.expected_text);
  // A longer name than DOS allowed is shown whole, and so is its message.
  if (run.settings.source_file_name.size() > kPathMax) return line;
  return cut(line, kDiagnosticLineMax);
}

}  // namespace

std::string error_message(int number, std::string_view token, std::string_view expected) {
  std::string message;
  // The token is cut before quoting and the message again at the end: for error 1 the opening
  // takes 16 characters, so a 50-character token makes 67 and only its first 44 characters remain,
  // without the closing quote.
  const std::string quoted = cut(token, kQuotedTokenMax);
  if (number == err::kSyntax) {
    message = "Syntax Error:  '" + quoted + "'";
  } else if (number == err::kLabelNotFound) {
    message = "Label '" + quoted + "' not found";
  } else if (number == err::kExpected) {
    message = "\"" + std::string(expected) + "\" Expected";
  } else {
    message = fixed_message(number);
  }
  return cut(message, kMessageMax);
}

void report_error(Run& run, int number) {
  // A warning passes this test without setting the flag, so it can be shown repeatedly and an
  // error after it is still reported.
  if (run.diag.error_flag) return;
  write_line(run, diagnostic_line(run, number));
  if (number != kWarningMacroFileDefined) {
    run.diag.abort_flag = true;
    run.diag.error_flag = true;
  }
}

void write_line(Run& run, std::string_view text) {
  // The output stream must be set by now, since its pointer starts out null.
  std::ostream& out = *run.diag.out;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.write("\r\n", 2);
  // Flushing each line keeps it from waiting in the buffer if the run ends abruptly.
  out.flush();
}

}  // namespace quorc
