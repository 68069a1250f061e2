// Bytes as tests write and compare them: hex text, strings and spans.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorc::test {

// "16 AA 02" <-> bytes.
std::string unhex(std::string_view hex);
std::string hex(std::string_view bytes);
std::string hex(std::span<const std::uint8_t> bytes);

// The bytes of a string, as the file functions take them.
std::span<const std::uint8_t> bytes_of(std::string_view text);

}  // namespace quorc::test
