#include "support/macro_body.hpp"

#include <gtest/gtest.h>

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

void expect_body_code(std::initializer_list<BodyCodeCase> cases, std::string_view declarations) {
  for (const BodyCodeCase& c : cases) {
    const BodyResult result = compile_body(c.statements, declarations);
    EXPECT_EQ(result.out, lines({"Output-file = T.MAC"})) << c.statements;
    EXPECT_EQ(result.code_hex, c.code) << c.statements;
  }
}

void expect_body_errors(std::initializer_list<BodyErrorCase> cases, std::string_view declarations) {
  for (const BodyErrorCase& c : cases) {
    const BodyResult result = compile_body(c.statements, declarations);
    EXPECT_EQ(result.out, lines({c.error})) << c.statements;
    EXPECT_EQ(result.status, 2) << c.statements;
  }
}

}  // namespace quorc::test
