#include "driver/command_line.hpp"

#include <algorithm>
#include <array>

#include "diag/errors.hpp"
#include "driver/file_names.hpp"
#include "driver/memory_budget.hpp"
#include "driver/run_compiler.hpp"
#include "driver/run_state.hpp"
#include "driver/version.hpp"
#include "text/suggest.hpp"
#include "lang/literals.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

constexpr std::uint64_t kMaxDecimal = 2147483647;
constexpr std::uint64_t kMaxHex = 0xFFFFFFFF;

// Value of one digit in the given base, or -1.
int digit_value(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value;
}

// Unsigned digits up to `max`; empty when none, a stray character, or too big.
std::optional<std::uint64_t> parse_digits(std::string_view digits, int base, std::uint64_t max) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (value > max) return std::nullopt;
  }
  return value;
}

// The -D address: the text after the option letters, at most 40 characters.
std::string option_text(std::string_view param) { return cut(param.substr(2), kOptionTextMax); }

// The -P directory: the whole text after the option letters, as written.
std::string directory_option(std::string_view param) { return with_backslash(param.substr(2)); }

// -D: the address, then the name of the macro to watch. A wrong one is an
// event to report once the whole command line is read.
void read_debug_option(CommandLine& line, std::string_view param, std::span<const std::string> params,
                       std::size_t& i) {
  const std::string current_source = line.sources.empty() ? std::string() : line.sources.back();
  const std::optional<std::uint16_t> pc = parse_debug_pc(option_text(param));
  if (!pc) {
    line.events.push_back({Error::invalid_debug_pc, current_source});
    return;
  }
  line.debug.on = true;
  line.debug.pc = *pc;
  ++i;
  if (i >= params.size()) {
    line.events.push_back({Error::debug_name_needed, current_source});
    return;
  }
  line.debug.macro_name = cut(upcased(params[i]), mac::kNameMax);
  line.events.push_back({std::nullopt, {}});
}

// The options without a value, compared upper-cased as every option is.
constexpr std::string_view kHelpOption = "--HELP";
constexpr std::string_view kShortHelpOption = "-H";
constexpr std::string_view kVersionOption = "--VERSION";
constexpr std::string_view kGnuDiagnosticsOption = "--DIAGNOSTICS=GNU";
constexpr std::string_view kSarifDiagnosticsOption = "--DIAGNOSTICS=SARIF";

// --color=auto, always or never.
struct ColorOption {
  std::string_view spelling;
  ColorChoice choice;
};
constexpr std::array kColorOptions = {
    ColorOption{"--COLOR=AUTO", ColorChoice::automatic},
    ColorOption{"--COLOR=ALWAYS", ColorChoice::always},
    ColorOption{"--COLOR=NEVER", ColorChoice::never},
};

constexpr auto kNamedOptions = std::to_array<std::string_view>(
    {kHelpOption, kShortHelpOption, kVersionOption, kGnuDiagnosticsOption, kSarifDiagnosticsOption,
     kColorOptions[0].spelling, kColorOptions[1].spelling, kColorOptions[2].spelling, "-WALL", "-WERROR"});

// The --color option a parameter is, if any.
const ColorOption* color_option(std::string_view upcased_param) {
  for (const ColorOption& option : kColorOptions) {
    if (upcased_param == option.spelling) return &option;
  }
  return nullptr;
}

// True for -Wall, -W<name>, -Wno-<name> and -Werror.
bool is_warning_option(std::string_view upcased_param) {
  WarningSet scratch;
  return apply_warning_option(scratch, upcased_param);
}

// The text --help prints after the usage line.
constexpr auto kHelpLines = std::to_array<std::string_view>({
    "Compiles Quorvex macro sources (.SRC) into compiled macro files (.MAC).",
    "",
    "  filename...        the macro sources; .SRC is added to a name without an",
    "                     extension; several are compiled side by side",
    "  -Ppathname         the directory for the compiled macro files",
    "  -Dpc name          find the statement of the macro name whose code reaches",
    "                     the address pc (decimal, or hexadecimal after $), in",
    "                     the one source given",
    "  --diagnostics=gnu  also write every macro's first error to standard error",
    "                     as path:line:column: error: message [number], with",
    "                     the source line, the cause and a count at the end",
    "  --diagnostics=sarif  the same as one SARIF 2.1.0 log on standard error",
    "  --color=when       colour the diagnostics on standard error: auto (on a",
    "                     terminal, unless NO_COLOR is set), always or never",
    "  -Wall, -W<name>    warn of the language's traps on standard error, all or",
    "                     one; -Wno-<name> not of that one; -Werror makes every",
    "                     warning an error (the names follow)",
    "  -h, --help         print this text and exit",
    "  --version          print the version and exit",
    "",
    "A file whose name starts with '-' is given as ./-name.",
    "Exit status: 0 compiled without error; 2 no parameters, an unknown option",
    "or a reported error in any source; 234 the working storage could not be",
    "allocated.",
});

// True for a parameter that starts like an option.
bool looks_like_option(std::string_view param) { return param.starts_with('-'); }

// The request one parameter makes by itself.
Request request_of(std::string_view upcased_param) {
  if (upcased_param == kHelpOption || upcased_param == kShortHelpOption) return Request::help;
  if (upcased_param == kVersionOption) return Request::version;
  const bool known = upcased_param.starts_with("-P") || upcased_param.starts_with("-D") ||
                     upcased_param == kGnuDiagnosticsOption || upcased_param == kSarifDiagnosticsOption ||
                     color_option(upcased_param) != nullptr || is_warning_option(upcased_param);
  if (looks_like_option(upcased_param) && !known) return Request::unknown_option;
  return Request::compile;
}

// Slips of the keyboard worth a hint: up to this many edits, or the same
// option name before '=' with another value.
constexpr std::size_t kSlipEdits = 2;

// The name of a long option, up to its '='.
std::string_view option_name(std::string_view option) { return option.substr(0, option.find('=')); }

// The known option an unknown one is most likely a slip of; empty when none
// is close. Single letters are too short to guess from.
std::string suggestion_for(std::string_view upcased_param) {
  std::string_view best;
  std::size_t best_edits = kSlipEdits + 1;
  for (const std::string_view known : kNamedOptions) {
    if (known.size() <= 2) continue;
    std::size_t edits = edit_distance(upcased_param, known);
    if (option_name(upcased_param) == option_name(known) && known.find('=') != std::string_view::npos) edits = 0;
    if (edits < best_edits) {
      best = known;
      best_edits = edits;
    }
  }
  std::string spelled(best);
  for (char& c : spelled) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return spelled;
}

}  // namespace

CommandLineRequest classify_command_line(std::span<const std::string> params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string param = upcased(params[i]);
    const Request request = request_of(param);
    if (request == Request::unknown_option) return {request, params[i], suggestion_for(param)};
    if (request != Request::compile) return {request, params[i], {}};
    // The macro name after a valid address is never an option.
    if (param.starts_with("-D") && parse_debug_pc(option_text(param))) ++i;
  }
  return {};
}

int answer_request(Run& run, const CommandLineRequest& request) {
  switch (request.request) {
    case Request::help:
      write_line(run.diag, kUsage);
      for (const std::string_view line : kHelpLines) write_line(run.diag, line);
      for (const WarningRow& row : kWarningTable) write_line(run.diag, "    -W" + std::string(row.name));
      return kExitOk;
    case Request::version:
      write_line(run.diag, std::string("quorc ") + std::string(kVersion));
      return kExitOk;
    case Request::unknown_option:
      if (!request.suggestion.empty()) {
        write_line(run.diag, "Unknown option '" + request.option + "': did you mean " + request.suggestion + "?");
      } else {
        write_line(run.diag, "Unknown option '" + request.option +
                                 "': a file whose name starts with '-' is given as ./" + request.option);
      }
      return kExitError;
    case Request::compile:
      break;
  }
  return kExitError;
}

std::optional<std::uint16_t> parse_debug_pc(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::optional<std::uint64_t> value;
  if (!text.empty() && text.front() == kHexPrefix) {
    value = parse_digits(text.substr(1), 16, kMaxHex);
  } else {
    value = parse_digits(text, 10, kMaxDecimal);
  }
  // An address no code can have would be looked for in vain: a negative one
  // or one past the largest code address is wrong, not wrapped round.
  if (!value || (negative && *value != 0) || *value > kLargestCodeAddress) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

CommandLine read_command_line(std::span<const std::string> params) {
  CommandLine line;
  for (std::size_t i = 0; i < params.size(); ++i) {
    // Options are recognised in either case; names stay as written, so
    // that the file of exactly that name is found first.
    const std::string param = upcased(params[i]);
    if (param.starts_with("-P")) {
      line.output_directory = directory_option(params[i]);
    } else if (param.starts_with("-D")) {
      read_debug_option(line, param, params, i);
    } else if (param == kGnuDiagnosticsOption) {
      line.stream = StreamFormat::gnu;
    } else if (param == kSarifDiagnosticsOption) {
      line.stream = StreamFormat::sarif;
    } else if (const ColorOption* color = color_option(param)) {
      line.color = color->choice;
    } else if (apply_warning_option(line.warnings, param)) {
      // applied as it was read
    } else {
      line.sources.push_back(params[i]);
    }
  }
  // Warnings go to the stream, in the gnu form unless another was asked for.
  if (line.warnings.any_option && line.stream == StreamFormat::none) line.stream = StreamFormat::gnu;
  return line;
}

void apply_shared_options(Run& run, const CommandLine& line) {
  run.settings.output_directory = line.output_directory;
  run.settings.debug = line.debug;
  run.settings.color = line.color;
  run.diag.stream = line.stream;
  run.diag.warnings = line.warnings;
}

bool apply_command_line(Run& run, const CommandLine& line) {
  RunSettings& settings = run.settings;
  apply_shared_options(run, line);
  bool usable = true;
  for (const CommandLineEvent& event : line.events) {
    if (event.error) {
      // An error shows the file name the command line had given before it.
      settings.source_file_name = event.source_name;
      report(run.diag, *event.error);
      usable = false;
    } else {
      // Announced directly, not as a diagnostic: it shows even after an error.
      write_line(run.diag, "Finding Run-time error in macro " + settings.debug.macro_name + "...");
    }
  }
  settings.source_file_name = line.sources.empty() ? std::string() : line.sources.back();
  return usable;
}

}  // namespace quorc
