/*
 * Wraps statements in a one-macro source, compiles it in a scratch directory and cuts their code
 * out of the resulting record. The two expect functions run compile_body afresh for each case, so
 * no case sees another's files. They compare all the output after the banner, so an extra message
 * fails a case too.
 */
#include "support/macro_body.hpp"

#include <gtest/gtest.h>

#include "mac/record.hpp"
#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {

BodyResult compile_body(std::string_view statements, std::string_view declarations) {
  TempDir dir;
  write_file("t.src", "$MACRO T;\n" + std::string(declarations) + "\n" + std::string(statements) + "\nEND_MACRO;\n");
  const RunResult run = run_quorc({"t"});
  BodyResult result;
  result.status = run.status;
  // The min keeps substr from throwing when a run printed less than the banner.
  result.out = run.out.substr(std::min(run.out.size(), lines({kBanner}).size()));
  if (run.status == 0 && file_exists("T.MAC")) {
    const std::string bytes = read_file("T.MAC");
    const mac::DecodedFile file = mac::decode_records(bytes_of(bytes));
    // The statements' code stands between the code prefix and END_MACRO's code.
    constexpr std::size_t kEnd = 4;
    // If any of this fails, both hex fields stay empty and a comparison with real code fails.
    if (!file.malformed && file.records.size() == 1 && file.records[0].code.size() >= mac::kCodePrefixBytes + kEnd) {
      const std::span<const std::uint8_t> code = file.records[0].code;
      result.prefix_hex = hex(code.first(mac::kCodePrefixBytes));
      // For "++ I;" the block has 5 + 2 + 4 bytes, and the middle two, CA 01, are kept.
      result.code_hex = hex(code.subspan(mac::kCodePrefixBytes, code.size() - mac::kCodePrefixBytes - kEnd));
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
