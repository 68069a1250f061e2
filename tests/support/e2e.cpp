#include "support/e2e.hpp"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace quorc::test {

RunResult run_quorc(const std::vector<std::string>& params, RunOptions options) {
  std::ostringstream out;
  RunResult result;
  result.status = run_compiler(params, out, options);
  result.out = out.str();
  return result;
}

std::string lines(std::initializer_list<std::string_view> texts) {
  std::string all;
  for (const std::string_view text : texts) {
    all += text;
    all += "\r\n";
  }
  return all;
}

std::string banner_and(std::initializer_list<std::string_view> texts) {
  return lines({kBanner}) + lines(texts);
}

std::string unhex(std::string_view hex) {
  std::string bytes;
  std::string digits;
  for (const char c : hex) {
    if (c == ' ' || c == '\n') continue;
    digits += c;
    if (digits.size() == 2) {
      bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  if (!digits.empty()) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

std::string test_name_of(std::string_view description) {
  std::string name;
  for (const char c : description) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

std::string record(const RecordSpec& spec) {
  const std::string code = unhex(spec.code_hex);
  std::string bytes = unhex("16 AA");
  bytes += static_cast<char>(spec.name.size());
  bytes += spec.name;
  bytes.append(8 - spec.name.size(), '\0');
  bytes += static_cast<char>(spec.flags);
  bytes += static_cast<char>(spec.mode);
  bytes += static_cast<char>(spec.key & 0xFF);
  bytes += static_cast<char>(spec.key >> 8);
  bytes += static_cast<char>(code.size() & 0xFF);
  bytes += static_cast<char>(code.size() >> 8);
  return bytes + code;
}

}  // namespace quorc::test
