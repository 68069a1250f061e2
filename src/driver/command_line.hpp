// The command line: QUORC [filename] [-Ppathname] [-Dpc name], and the long
// options --help, --version and --diagnostics=gnu.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <cstdint>

namespace quorc {

struct Run;

// The usage line a run without parameters prints.
inline constexpr std::string_view kUsage = "FORMAT:  QUORC [filename] [-Ppathname] [-Dpc name]";

// What a command line asks for before anything is compiled.
enum class Request : std::uint8_t { compile, help, version, unknown_option };

struct CommandLineRequest {
  Request request = Request::compile;
  std::string option;  // the unknown option, as written
};

// The first --help, --version or unknown option, in parameter order; the
// name after a valid -D address is a macro name, never an option.
CommandLineRequest classify_command_line(std::span<const std::string> params);

// Writes the answer to --help, --version or an unknown option; answers the
// exit status.
int answer_request(Run& run, const CommandLineRequest& request);

// The low 16 bits of a -D address: blanks, a sign, then decimal digits or '$'
// and hexadecimal digits, and nothing after them. Empty when invalid.
std::optional<std::uint16_t> parse_debug_pc(std::string_view text);

// Applies every parameter to the run settings; false when errors 103 or 104
// were reported, after which no source is compiled.
bool read_command_line(Run& run, std::span<const std::string> params);

}  // namespace quorc
