#include "driver/command_line.hpp"

#include "diag/errors.hpp"
#include "driver/file_names.hpp"
#include "driver/run_state.hpp"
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

// -D: the address, then the name of the macro to watch.
void read_debug_option(Run& run, std::string_view param, std::span<const std::string> params,
                       std::size_t& i) {
  const std::optional<std::uint16_t> pc = parse_debug_pc(option_text(param));
  if (!pc) {
    report(run.diag, Error::invalid_debug_pc);
    return;
  }
  RunSettings& settings = run.settings;
  settings.debug.on = true;
  settings.debug.pc = *pc;
  ++i;
  if (i >= params.size()) {
    report(run.diag, Error::debug_name_needed);
    return;
  }
  settings.debug.macro_name = cut(upcased(params[i]), mac::kNameMax);
  // Announced directly, not as a diagnostic: it shows even after an error.
  write_line(run.diag, "Finding Run-time error in macro " + settings.debug.macro_name + "...");
}

}  // namespace

std::optional<std::uint16_t> parse_debug_pc(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::optional<std::uint64_t> value;
  if (!text.empty() && text.front() == '$') {
    value = parse_digits(text.substr(1), 16, kMaxHex);
  } else {
    value = parse_digits(text, 10, kMaxDecimal);
  }
  if (!value) return std::nullopt;
  const std::uint64_t bits = negative ? (~*value + 1u) : *value;
  return static_cast<std::uint16_t>(bits & 0xFFFFu);
}

void read_command_line(Run& run, std::span<const std::string> params) {
  RunSettings& settings = run.settings;
  for (std::size_t i = 0; i < params.size(); ++i) {
    // Options are recognised in either case; names stay as written, so
    // that the file of exactly that name is found first.
    const std::string param = upcased(params[i]);
    if (param.starts_with("-P")) {
      settings.output_directory = directory_option(params[i]);
    } else if (param.starts_with("-D")) {
      read_debug_option(run, param, params, i);
    } else {
      settings.source_file_name = params[i];
    }
  }
}

}  // namespace quorc
