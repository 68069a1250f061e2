#include "driver/command_line.hpp"

#include <array>

#include "diag/errors.hpp"
#include "diag/warnings.hpp"
#include "driver/file_names.hpp"
#include "driver/run_compiler.hpp"
#include "driver/run_state.hpp"
#include "driver/version.hpp"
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

// -D: the address, then the name of the macro to watch; false when either
// is wrong, which is reported. The command line is still read to its end.
bool read_debug_option(Run& run, std::string_view param, std::span<const std::string> params,
                       std::size_t& i) {
  const std::optional<std::uint16_t> pc = parse_debug_pc(option_text(param));
  if (!pc) {
    report(run.diag, Error::invalid_debug_pc);
    return false;
  }
  RunSettings& settings = run.settings;
  settings.debug.on = true;
  settings.debug.pc = *pc;
  ++i;
  if (i >= params.size()) {
    report(run.diag, Error::debug_name_needed);
    return false;
  }
  settings.debug.macro_name = cut(upcased(params[i]), mac::kNameMax);
  // Announced directly, not as a diagnostic: it shows even after an error.
  write_line(run.diag, "Finding Run-time error in macro " + settings.debug.macro_name + "...");
  return true;
}

// The long options, compared upper-cased as every option is.
constexpr std::string_view kHelpOption = "--HELP";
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

// The --color option a parameter is, if any.
const ColorOption* color_option(std::string_view upcased_param) {
  for (const ColorOption& option : kColorOptions) {
    if (upcased_param == option.spelling) return &option;
  }
  return nullptr;
}

// The text --help prints after the usage line.
constexpr auto kHelpLines = std::to_array<std::string_view>({
    "Compiles a Quorvex macro source (.SRC) into a compiled macro file (.MAC).",
    "",
    "  filename           the macro source; .SRC is added when it has no extension",
    "  -Ppathname         the directory for the compiled macro file",
    "  -Dpc name          find the statement of the macro name whose code reaches",
    "                     the address pc (decimal, or hexadecimal after $)",
    "  --diagnostics=gnu  also write every macro's first error to standard error",
    "                     as path:line:column: error: message [number], with",
    "                     the source line, the cause and a count at the end",
    "  --diagnostics=sarif  the same as one SARIF 2.1.0 log on standard error",
    "  --color=when       colour the diagnostics on standard error: auto (on a",
    "                     terminal, unless NO_COLOR is set), always or never",
    "  --help, --version  print this text, or the version, and exit",
    "",
    "A file whose name starts with '-' is given as ./-name.",
    "Exit status: 0 compiled without error; 2 no parameters, an unknown option",
    "or a reported error; 234 the working storage could not be allocated.",
});

// True for -Wall, -W<name>, -Wno-<name> and -Werror.
bool is_warning_option(std::string_view upcased_param) {
  WarningSet scratch;
  return apply_warning_option(scratch, upcased_param);
}

// True for a parameter that starts like an option.
bool looks_like_option(std::string_view param) { return param.starts_with('-'); }

// The request one parameter makes by itself.
Request request_of(std::string_view upcased_param) {
  if (upcased_param == kHelpOption) return Request::help;
  if (upcased_param == kVersionOption) return Request::version;
  const bool known = upcased_param.starts_with("-P") || upcased_param.starts_with("-D") ||
                     upcased_param == kGnuDiagnosticsOption || upcased_param == kSarifDiagnosticsOption ||
                     color_option(upcased_param) != nullptr || is_warning_option(upcased_param);
  if (looks_like_option(upcased_param) && !known) return Request::unknown_option;
  return Request::compile;
}

}  // namespace

CommandLineRequest classify_command_line(std::span<const std::string> params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string param = upcased(params[i]);
    const Request request = request_of(param);
    if (request != Request::compile) return {request, params[i]};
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
      write_line(run.diag, "");
      write_line(run.diag, "  -Wall, -W<name>    warn of the language's traps on standard error, all or one;");
      write_line(run.diag, "  -Wno-<name>        not of that one; -Werror makes every warning an error");
      for (const WarningRow& row : kWarningTable) write_line(run.diag, "    " + std::string(row.name));
      return kExitOk;
    case Request::version:
      write_line(run.diag, std::string("quorc ") + std::string(kVersion));
      return kExitOk;
    case Request::unknown_option:
      write_line(run.diag, "Unknown option '" + request.option + "': a file whose name starts with '-' is given as ./" +
                               request.option);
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
  if (!value) return std::nullopt;
  const std::uint64_t bits = negative ? (~*value + 1u) : *value;
  return static_cast<std::uint16_t>(bits & 0xFFFFu);
}

bool read_command_line(Run& run, std::span<const std::string> params) {
  RunSettings& settings = run.settings;
  bool usable = true;
  for (std::size_t i = 0; i < params.size(); ++i) {
    // Options are recognised in either case; names stay as written, so
    // that the file of exactly that name is found first.
    const std::string param = upcased(params[i]);
    if (param.starts_with("-P")) {
      settings.output_directory = directory_option(params[i]);
    } else if (param.starts_with("-D")) {
      usable = read_debug_option(run, param, params, i) && usable;
    } else if (param == kGnuDiagnosticsOption) {
      run.diag.stream = StreamFormat::gnu;
    } else if (param == kSarifDiagnosticsOption) {
      run.diag.stream = StreamFormat::sarif;
    } else if (const ColorOption* color = color_option(param)) {
      settings.color = color->choice;
    } else if (apply_warning_option(run.diag.warnings, param)) {
      // applied as it was read
    } else {
      settings.source_file_name = params[i];
    }
  }
  // Warnings go to the stream, in the gnu form unless another was asked for.
  if (run.diag.warnings.any_option && run.diag.stream == StreamFormat::none) run.diag.stream = StreamFormat::gnu;
  return usable;
}

}  // namespace quorc
