// The macro being compiled: its record header and the code buffer that every
// macro of the run reuses.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quorc {

inline constexpr std::uint16_t kMacroSignature = 0xAA16;
inline constexpr std::size_t kHeaderBytes = 17;
inline constexpr std::size_t kCodeLengthOffset = 15;  // where the header keeps the code length
inline constexpr std::size_t kCodePrefixBytes = 5;    // variable counts and AA, first in every code block

struct MacroHeader {
  std::uint16_t signature = 0;
  std::array<std::uint8_t, 9> name{};  // counted: length byte, then up to 8 characters
  std::uint8_t flags = 0;
  std::uint8_t mode = 0;
  std::uint16_t key = 0;               // KeyCode: character byte low, scan-code byte high
  std::uint16_t code_length = 0;       // the code position: bytes emitted so far
};

struct CurrentMacro {
  MacroHeader header;
  std::vector<std::uint8_t> code;      // the CodeBuffer, code_buffer_size bytes
};

// The macro's name as text.
std::string_view header_name(const MacroHeader& header);

// Stores a name of up to 8 characters, with zeros in the bytes after it.
void set_header_name(MacroHeader& header, std::string_view name);

// The 17 bytes of a record header, little-endian.
std::array<std::uint8_t, kHeaderBytes> header_bytes(const MacroHeader& header);

}  // namespace quorc
