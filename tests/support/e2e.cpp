#include "support/e2e.hpp"

#include <cctype>
#include <sstream>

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
