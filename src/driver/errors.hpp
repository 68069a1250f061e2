// The error numbers of the compiler, named where the code reports them.
#pragma once

namespace quorc::err {

// These values are printed in the error line, so renumbering one changes what users see. Numbers
// 1, 2 and 14 have no fixed text: error_message builds theirs from the token or the expected text.
inline constexpr int kSyntax = 1;
inline constexpr int kExpected = 2;
inline constexpr int kSemicolon = 4;
inline constexpr int kLabelTooLong = 5;
inline constexpr int kTooManyLabels = 6;
inline constexpr int kLeftParen = 7;
inline constexpr int kComma = 8;
inline constexpr int kRightParen = 9;
inline constexpr int kDuplicateLabel = 10;
inline constexpr int kVariableExpected = 13;
inline constexpr int kLabelNotFound = 14;
inline constexpr int kTypeMismatch = 15;
inline constexpr int kMacroNameTooLong = 16;
inline constexpr int kOutOfVariables = 17;
inline constexpr int kKeycodeExpected = 24;
inline constexpr int kModeExpected = 25;
inline constexpr int kEndNotFound = 27;
inline constexpr int kCommandExpected = 28;
inline constexpr int kOutOfMemory = 29;
// Must stay equal to kWarningMacroFileDefined: the message table looks up this name, while
// report_error tests the other to leave the stop flags unset.
inline constexpr int kMacroFileDefined = 30;  // a warning
inline constexpr int kStringTooLong = 31;
inline constexpr int kEditorCommandExpected = 32;
inline constexpr int kOperatorExpected = 33;
inline constexpr int kTooManyReferences = 34;
inline constexpr int kNestedTooDeeply = 35;
inline constexpr int kExpressionTooDeep = 36;
inline constexpr int kPrematureEnd = 100;
inline constexpr int kFileNotFound = 101;
inline constexpr int kOutputFile = 102;
inline constexpr int kInvalidDebugPc = 103;
inline constexpr int kDebugNameNeeded = 104;
inline constexpr int kSourceReadError = 105;
// A new number also needs an entry in kFixedMessages, or its line ends after the colon with no
// message.
inline constexpr int kRuntimeErrorFound = 200;

}  // namespace quorc::err
