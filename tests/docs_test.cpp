// The documents a user follows agree with the build and with each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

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

// What the reference and the README say of a source, with the source that
// shows it: the words must stand in the document and the compiler must do
// what they say.
struct DocumentedCase {
  std::string_view document;
  std::string_view words;
  std::string_view source;       // written to sub/test.src
  std::string_view console;      // after the banner
};

TEST(Docs, WhatTheDocumentsSayOfASourceIsWhatTheCompilerDoes) {
  const DocumentedCase cases[] = {
      {"docs/language.md", "`1.`", "$MACRO A;\nDEF_REAL(R);\nR := 1.;\nR := 2.E3;\nEND_MACRO;\n",
       "Output-file = A.MAC"},
      {"docs/language.md", "`++ N CR;`", "$MACRO A;\nDEF_INT(N);\n++ N CR;\n-- N\nEND_MACRO;\n",
       "Output-file = A.MAC"},
      {"docs/language.md", "a tab in a `KEY_IN` list is error 24", "$MACRO A;\nKEY_IN(a\tb);\nEND_MACRO;\n",
       "SUB/TEST.SRC(2, 7): ERROR 24: Keycode expected"},
      {"docs/language.md", "`>` key is written alone", "$MACRO A;\nKEY_IN(<SHFT>>);\nEND_MACRO;\n",
       "SUB/TEST.SRC(2, 7): ERROR 24: Keycode expected"},
      {"README.md", "console line shows `SUB/TEST.SRC`", "$MACRO A;\n  FOO;\nEND_MACRO;\n",
       "SUB/TEST.SRC(2, 3): ERROR 1: Syntax Error:  'FOO'"},
  };
  for (const DocumentedCase& c : cases) {
    std::string document = tree_file(c.document);
    for (char& ch : document) {
      if (ch == '\n') ch = ' ';
    }
    EXPECT_NE(document.find(c.words), std::string::npos) << c.document << ": " << c.words;
    TempDir dir;
    std::filesystem::create_directory("sub");
    write_file("sub/test.src", c.source);
    EXPECT_EQ(run_quorc({"sub/test.src"}).out, banner_and({c.console})) << c.words;
  }
}

}  // namespace
}  // namespace quorc::test
