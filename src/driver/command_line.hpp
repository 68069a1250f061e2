// The command line: QUORC [filename] [-Ppathname] [-Dpc name].
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <cstdint>

namespace quorc {

struct Run;

// The low 16 bits of a -D address: blanks, a sign, then decimal digits or '$'
// and hexadecimal digits, and nothing after them. Empty when invalid.
std::optional<std::uint16_t> parse_debug_pc(std::string_view text);

// Applies every parameter to the run settings; errors 103 and 104 are reported.
void read_command_line(Run& run, std::span<const std::string> params);

}  // namespace quorc
