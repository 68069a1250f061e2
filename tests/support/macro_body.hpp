// Compiling a few statements inside a macro that declares one variable of
// each type (S string, I integer, R real, C character, each slot 1), and
// reading back just the statements' code.
#pragma once
#include <string>
#include <string_view>

namespace quorc::test {

struct BodyResult {
  int status = -1;
  std::string out;        // console output after the banner
  std::string code_hex;   // the statements' code, without prefix and END_MACRO
  std::string prefix_hex; // the five prefix bytes
};

// The statements start on line 3 of the source, in column 1.
inline constexpr std::string_view kBodyDeclarations = "DEF_STR(S); DEF_INT(I); DEF_REAL(R); DEF_CHAR(C);";

BodyResult compile_body(std::string_view statements, std::string_view declarations = kBodyDeclarations);

}  // namespace quorc::test
