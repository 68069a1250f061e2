#include "codegen/code.hpp"

#include <algorithm>

namespace quorc {

std::string_view header_name(const MacroHeader& header) {
  const std::size_t length = std::min<std::size_t>(header.name[0], header.name.size() - 1);
  return {reinterpret_cast<const char*>(header.name.data() + 1), length};
}

void set_header_name(MacroHeader& header, std::string_view name) {
  const std::size_t length = std::min(name.size(), header.name.size() - 1);
  // Zeros after a short name, so that a record's bytes come from its own
  // macro only and never from a name compiled before it.
  header.name.fill(0);
  header.name[0] = static_cast<std::uint8_t>(length);
  std::copy_n(name.begin(), length, header.name.begin() + 1);
}

std::array<std::uint8_t, kHeaderBytes> header_bytes(const MacroHeader& header) {
  std::array<std::uint8_t, kHeaderBytes> bytes{};
  auto put_word = [&bytes](std::size_t at, std::uint16_t word) {
    bytes[at] = static_cast<std::uint8_t>(word & 0xFFu);
    bytes[at + 1] = static_cast<std::uint8_t>(word >> 8u);
  };
  put_word(0, header.signature);
  std::copy(header.name.begin(), header.name.end(), bytes.begin() + 2);
  bytes[11] = header.flags;
  bytes[12] = header.mode;
  put_word(13, header.key);
  put_word(kCodeLengthOffset, header.code_length);
  return bytes;
}

}  // namespace quorc
