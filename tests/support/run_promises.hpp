// The promises every run keeps, whatever its source: shared by the tests and
// the fuzzer. Each check answers an empty text when the promise holds, else
// what was broken.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/memory_budget.hpp"

namespace quorc::test {

// The lines of `text` that end in `end`, without it; `whole` is false when
// text follows the last one.
std::vector<std::string_view> lines_ending_in(std::string_view text, std::string_view end, bool& whole);

// Exit status 0 or 2; the banner; warnings for a repeated $MACRO_FILE only;
// then exactly one result line: the ERROR line (status 2) or the Output-file
// line (status 0). Every line ends in CR LF. `source` is the source name as
// the diagnostics show it.
std::string broken_console_promise(int status, std::string_view out, std::string_view source);

// A compiled macro file as the compiler writes it: whole records back to
// back, each with a name of 1 to 8 characters, its code prefix closed by AA
// and its code ending in 00, and code that decodes: every byte part of an
// instruction, every jump and call target the start of one, every KEY_IN
// position word the address after its list.
std::string broken_record_promise(std::string_view bytes);

// The code promise of one record's code block; empty when it holds.
std::string broken_code_promise(std::span<const std::uint8_t> code);

// A compiled macro file comes back from its recovered source: the source
// that quorc-dis --source recovers (`name` is the file's name) compiles, in
// process and touching no file, to the same records byte for byte. Answers
// the first difference: the record, the offset in it and both bytes.
std::string broken_round_trip_promise(std::span<const std::uint8_t> bytes, std::string_view name);

}  // namespace quorc::test
