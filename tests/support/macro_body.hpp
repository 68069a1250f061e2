// Compiling a few statements inside a macro that declares one variable of
// each type (S string, I integer, R real, C character, each slot 1), and
// reading back just the statements' code.
#pragma once
#include <initializer_list>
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

struct BodyCodeCase {
  std::string_view statements;
  std::string_view code;  // the statements' code, hex
};

struct BodyErrorCase {
  std::string_view statements;
  std::string_view error;  // the one diagnostic line
};

// Each case compiles and gives exactly that code.
void expect_body_code(std::initializer_list<BodyCodeCase> cases, std::string_view declarations = kBodyDeclarations);
// Each case fails with exactly that diagnostic and exit status 2.
void expect_body_errors(std::initializer_list<BodyErrorCase> cases,
                        std::string_view declarations = kBodyDeclarations);

}  // namespace quorc::test
