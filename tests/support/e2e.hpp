// Running the compiler in-process on a source written to a scratch directory,
// and building the bytes a run is expected to print and write.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_compiler.hpp"
#include "support/bytes.hpp"

namespace quorc::test {

// The first line of every run, as it must stay: the compiler builds it from
// the project version.
inline constexpr std::string_view kBanner = "Quorvex Macro Language Compiler V3.01b";

struct RunResult {
  int status = -1;
  std::string out;
};

RunResult run_quorc(const std::vector<std::string>& params, RunOptions options = {});

// A run whose standard error is caught as well, checked as run_compiler_checked does.
struct Streams {
  int status = -1;
  std::string out;
  std::string err;
};
Streams run_streams(const std::vector<std::string>& params);

// run_compiler, and then every compiled macro file the run put in place is
// held to the record promise and the round-trip promise: a broken one fails
// the test.
int run_compiler_checked(std::span<const std::string> params, std::ostream& out, RunOptions options = {});

// The console lines, each followed by CR LF.
std::string lines(std::initializer_list<std::string_view> texts);
// The banner followed by the given lines.
std::string banner_and(std::initializer_list<std::string_view> texts);

struct RecordSpec {
  std::string_view name;
  std::string_view code_hex;  // the whole code block, prefix included
  std::uint8_t flags = 0;
  std::uint8_t mode = 0;
  std::uint16_t key = 0;
};

// `text` written `times` times.
std::string repeated(std::string_view text, std::size_t times);

// A case description made fit to be a test's name.
std::string test_name_of(std::string_view description);

// A compiled macro record; the name is followed by zeros to its eight bytes.
std::string record(const RecordSpec& spec);

// Records of many lengths, up to the longest a record may be, whose bytes
// add up to at least `bytes`: each macro M<n> sets its one integer
// variable again and again and then ends, so every one lists and recovers
// in full. A file of them is read in several pieces, with records across
// the places where the reading stops.
std::vector<std::string> many_records(std::size_t bytes);

// The code of a macro that is only END_MACRO, and its whole record.
inline constexpr std::string_view kEmptyMacroCode = "00 00 00 00 AA 05 05 05 00";
std::string empty_macro(std::string_view name);

}  // namespace quorc::test
