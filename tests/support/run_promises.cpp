#include "support/run_promises.hpp"

#include <cstddef>
#include <vector>

namespace quorc::test {

namespace {

constexpr std::string_view kBannerLine = "Quorvex Macro Language Compiler V3.01b";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kRecordHeaderBytes = 17;
constexpr std::size_t kCodePrefixBytes = 5;

// The console lines without their CR LF; `whole` is false when text follows
// the last CR LF.
std::vector<std::string_view> console_lines(std::string_view out, bool& whole) {
  std::vector<std::string_view> all;
  std::size_t start = 0;
  for (std::size_t end = out.find(kLineEnd); end != std::string_view::npos; end = out.find(kLineEnd, start)) {
    all.push_back(out.substr(start, end - start));
    start = end + kLineEnd.size();
  }
  whole = start == out.size();
  return all;
}

// A diagnostic line of the source: "<source>(" and then `kind`.
bool is_diagnostic(std::string_view line, std::string_view source, std::string_view kind) {
  return line.starts_with(source) && line.substr(source.size()).starts_with("(") &&
         line.find(kind) != std::string_view::npos;
}

std::size_t byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

}  // namespace

std::string broken_console_promise(int status, std::string_view out, std::string_view source) {
  if (status != 0 && status != 2) return "exit status " + std::to_string(status);
  bool whole = false;
  const std::vector<std::string_view> all = console_lines(out, whole);
  if (!whole) return "output not ending in CR LF";
  if (all.size() < 2 || all.front() != kBannerLine) return "no banner and result line";
  for (std::size_t i = 1; i + 1 < all.size(); ++i) {
    if (!is_diagnostic(all[i], source, "): WARNING $MACRO_FILE already defined")) {
      return "line " + std::to_string(i) + " is no warning: " + std::string(all[i]);
    }
  }
  const std::string_view last = all.back();
  if (status == 2 && !is_diagnostic(last, source, "): ERROR ")) return "status 2 without an error line";
  if (status == 0 && !last.starts_with("Output-file = ")) return "status 0 without the Output-file line";
  return {};
}

std::string broken_record_promise(std::string_view bytes) {
  if (bytes.empty()) return "empty file";
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::string where = " at " + std::to_string(at);
    if (bytes.size() - at < kRecordHeaderBytes) return "header cut" + where;
    if (byte_at(bytes, at) != 0x16 || byte_at(bytes, at + 1) != 0xAA) return "no signature" + where;
    const std::size_t length = byte_at(bytes, at + 15) + 256u * byte_at(bytes, at + 16);
    if (const std::size_t name_length = byte_at(bytes, at + 2); name_length < 1 || name_length > 8) {
      return "name length " + std::to_string(name_length) + where;
    }
    if (length < kCodePrefixBytes) return "code length " + std::to_string(length) + where;
    if (bytes.size() - at - kRecordHeaderBytes < length) return "code cut" + where;
    const std::size_t code = at + kRecordHeaderBytes;
    if (byte_at(bytes, code + 4) != 0xAA) return "no AA after the variable counts" + where;
    if (byte_at(bytes, code + length - 1) != 0x00) return "code not ending in 00" + where;
    at += kRecordHeaderBytes + length;
  }
  return {};
}

}  // namespace quorc::test
