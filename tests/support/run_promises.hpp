// The promises every run keeps, whatever its source: shared by the tests and
// the fuzzer. Each check answers an empty text when the promise holds, else
// what was broken.
#pragma once
#include <string>
#include <string_view>

namespace quorc::test {

// Exit status 0 or 2; the banner; warnings for a repeated $MACRO_FILE only;
// then exactly one result line: the ERROR line (status 2) or the Output-file
// line (status 0). Every line ends in CR LF. `source` is the source name as
// the diagnostics show it.
std::string broken_console_promise(int status, std::string_view out, std::string_view source);

// A compiled macro file: whole records back to back, each 16 AA, a counted
// name of 9 bytes, flags, mode, key, the little-endian code length N (at
// least the 5-byte code prefix) and N bytes of code.
std::string broken_record_promise(std::string_view bytes);

}  // namespace quorc::test
