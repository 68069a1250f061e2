#include "support/macro_body.hpp"

#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {

BodyResult compile_body(std::string_view statements, std::string_view declarations) {
  TempDir dir;
  write_file("t.src", "$MACRO T;\n" + std::string(declarations) + "\n" + std::string(statements) + "\nEND_MACRO;\n");
  const RunResult run = run_quorc({"t"});
  BodyResult result;
  result.status = run.status;
  result.out = run.out.substr(std::min(run.out.size(), lines({kBanner}).size()));
  if (run.status == 0 && file_exists("T.MAC")) {
    const std::string mac = read_file("T.MAC");
    constexpr std::size_t kHeader = 17, kPrefix = 5, kEnd = 4;
    if (mac.size() >= kHeader + kPrefix + kEnd) {
      result.prefix_hex = hex(mac.substr(kHeader, kPrefix));
      result.code_hex = hex(mac.substr(kHeader + kPrefix, mac.size() - kHeader - kPrefix - kEnd));
    }
  }
  return result;
}

}  // namespace quorc::test
