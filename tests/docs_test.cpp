// The documents a user follows agree with the build and with each other.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace quorc::test {
namespace {

// A file of the source tree, whole.
std::string tree_file(std::string_view path) {
  std::ifstream in(std::string(QUORC_SOURCE_DIR) + "/" + std::string(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The indented command line of the README that contains `marker`.
std::string readme_command(std::string_view marker) {
  const std::string readme = tree_file("README.md");
  const std::size_t at = readme.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t start = readme.rfind('\n', at) + 1;
  std::string line = readme.substr(start, readme.find('\n', at) - start);
  return line.substr(line.find_first_not_of(' '));
}

TEST(Docs, CiRunsTheReadmeTestCommandAndTheBuildCommandNeedsNoTests) {
  const std::string test_command = readme_command("ctest --test-dir build");
  ASSERT_FALSE(test_command.empty());
  EXPECT_NE(test_command.find("\"-DQUORC_TESTS=ON\""), std::string::npos) << test_command;
  EXPECT_NE(tree_file(".ci/run").find(test_command + "\n"), std::string::npos) << test_command;
  const std::string build_command = readme_command("build/quorc examples/DEMO.SRC");
  EXPECT_NE(build_command.find("\"-DQUORC_TESTS=OFF\""), std::string::npos) << build_command;
  EXPECT_NE(tree_file(".ci/run").find("quorc-gen-reference --check docs/language.md"), std::string::npos);
}

// The usual sections of a manual page, each on a line of its own.
void expect_sections(const std::string& page) {
  for (const std::string_view section :
       {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH EXIT STATUS", ".SH DIAGNOSTICS",
        ".SH EXAMPLES", ".SH SEE ALSO"}) {
    EXPECT_NE(page.find(std::string(section) + "\n"), std::string::npos) << section;
  }
}

TEST(Docs, TheManualPageHasItsSectionsAndOptions) {
  const std::string page = tree_file("docs/quorc.1");
  expect_sections(page);
  for (const std::string_view option : {".BR \\-h ", "\\-\\-help", "\\-\\-version", "\\-\\-diagnostics=gnu", "\\-P", "\\-D"}) {
    EXPECT_NE(page.find(option), std::string::npos) << option;
  }
}

TEST(Docs, TheDisassemblersManualPageHasItsSectionsAndOptions) {
  const std::string page = tree_file("docs/quorc-dis.1");
  expect_sections(page);
  for (const std::string_view option : {".BR \\-h ", "\\-\\-help", "\\-\\-version", "\\-\\-source"}) {
    EXPECT_NE(page.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace quorc::test
