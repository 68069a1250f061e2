// The command line: QUORC [filename...] [-Ppathname] [-Dpc name], and the long
// options --help (-h), --version and --diagnostics=gnu.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diag/diagnostics.hpp"
#include "diag/errors.hpp"
#include "diag/warnings.hpp"
#include "driver/settings.hpp"
#include "parse/debug_watch.hpp"

namespace quorc {

struct Run;

// The usage line a run without parameters prints.
inline constexpr std::string_view kUsage = "FORMAT:  QUORC [filename] [-Ppathname] [-Dpc name]";

// What a command line asks for before anything is compiled.
enum class Request : std::uint8_t { compile, help, version, unknown_option };

struct CommandLineRequest {
  Request request = Request::compile;
  std::string option;      // the unknown option, as written
  std::string suggestion;  // the known option it looks like a slip of, or empty
};

// The first --help, --version or unknown option, in parameter order; the
// name after a valid -D address is a macro name, never an option.
CommandLineRequest classify_command_line(std::span<const std::string> params);

// Writes the answer to --help, --version or an unknown option; answers the
// exit status.
int answer_request(Run& run, const CommandLineRequest& request);

// A -D address: blanks, a sign, then decimal digits or '$' and hexadecimal
// digits, and nothing after them, whose value is a code address (0 to the
// largest one a macro can have). Empty when invalid.
std::optional<std::uint16_t> parse_debug_pc(std::string_view text);

// Something the command line makes the run say, in parameter order: an error
// (103, 104) with the source name the command line had given by then, or the
// announcement of the -D search.
struct CommandLineEvent {
  std::optional<Error> error;  // else the announcement
  std::string source_name;     // the file name given before it, for an error
};

// Every parameter read, before anything is said: options count wherever they
// stand, --diagnostics=gnu after a bad -D included.
struct CommandLine {
  std::vector<std::string> sources;   // the file names, in order
  std::string output_directory;       // from the last -P
  DebugWatch debug;                   // from -D
  StreamFormat stream = StreamFormat::none;  // --diagnostics=gnu or sarif, or gnu for a -W option
  ColorChoice color = ColorChoice::automatic;  // --color
  WarningSet warnings{};                     // -Wall, -W<name>, -Wno-<name>, -Werror
  std::vector<CommandLineEvent> events;
};

// Reads every parameter; nothing is written.
CommandLine read_command_line(std::span<const std::string> params);

// Gives a run the options every source of the command line shares: -P,
// -D, the diagnostics stream, colour and warnings.
void apply_shared_options(Run& run, const CommandLine& line);

// Gives the run the options of the command line and says what reading it
// made the run say; false when errors 103 or 104 were reported, after which
// no source is compiled. The run's source is the last file name.
bool apply_command_line(Run& run, const CommandLine& line);

}  // namespace quorc
