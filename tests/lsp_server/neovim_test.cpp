// quorc-lsp with a real editor: headless Neovim runs neovim_session.lua
// against the server and the test reads what the editor saw. Skipped where
// Neovim is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "lsp/server.hpp"
#include "support/temp_dir.hpp"

namespace quorc::lsp {
namespace {

constexpr const char* kSource =
    "$MACRO A;\n"                                      // 0
    "  DEF_INT(N, UNUSED);\n"                          // 1: UNUSED is never read
    "  N := 1;\n"                                      // 2
    "  PUT_BOX(1, 1, 10, 5, 7, 0, 'Box', N);\n"        // 3
    "  KEY_IN(<CTRLF2>);\n"                            // 4
    "  GOTO DONE;\n"                                   // 5
    "DONE:\n"                                          // 6
    "END_MACRO;\n"                                     // 7
    "$MACRO B;\n"                                      // 8
    "  BEEP\n"                                         // 9: no ';'
    "  BEEP;\n"                                        // 10: the error
    "END_MACRO;\n";                                    // 11

TEST(LspNeovim, DiagnosticsHoverCompletionAndAJumpInARealEditor) {
  if (std::system("nvim --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "nvim is not installed (Debian package neovim)";
  test::TempDir dir;
  test::write_file("TEST.SRC", kSource);
  const std::string command = std::string("QUORC_LSP='") + QUORC_LSP_BINARY + "' QUORC_SRC=TEST.SRC QUORC_OUT=out.json "
                              "QUORC_HOVER_LINE=3 QUORC_HOVER_CHAR=4 QUORC_COMPLETE_LINE=4 QUORC_COMPLETE_CHAR=14 "
                              "QUORC_GOTO_LINE=5 QUORC_GOTO_CHAR=8 "
                              "timeout 60 nvim --headless -u NONE -i NONE -n -c 'luafile " QUORC_SOURCE_DIR
                              "/tests/lsp_server/neovim_session.lua' >nvim.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << test::read_file("nvim.log");
  const Json seen = Json::parse(test::read_file("out.json"));
  ASSERT_FALSE(seen.contains("failure")) << seen["failure"];
  EXPECT_TRUE(seen["attached"].get<bool>());
  EXPECT_TRUE(seen["diagnostics_in_time"].get<bool>());

  // Neovim counts bytes where the server counts UTF-16 units: the source is ASCII.
  const Json& diagnostics = seen["diagnostics"];
  const auto find = [&](const Json& code) {
    const auto at = std::find_if(diagnostics.begin(), diagnostics.end(), [&](const Json& d) { return d["code"] == code; });
    return at == diagnostics.end() ? Json::object() : *at;
  };
  const Json warning = find("-Wunused-variable");
  EXPECT_EQ(warning.value("severity", 0), 2) << diagnostics.dump(1);
  EXPECT_EQ(warning.value("lnum", -1), 1);
  EXPECT_EQ(warning.value("col", -1), 13);
  EXPECT_EQ(warning.value("end_col", -1), 19);
  // The BEEP after the one without its ';' stands where the ';' is expected.
  const Json error = find(4);
  EXPECT_EQ(error.value("severity", 0), 1) << diagnostics.dump(1);
  EXPECT_EQ(error.value("lnum", -1), 10);
  EXPECT_EQ(error.value("col", -1), 2);
  EXPECT_EQ(error.value("end_col", -1), 6);

  const std::string hover = seen["hover"]["contents"]["value"];
  EXPECT_NE(hover.find("PUT_BOX"), std::string::npos) << hover;
  EXPECT_NE(hover.find("(integer, integer, integer, integer, integer, integer, string, integer)"), std::string::npos) << hover;

  std::vector<std::string> completions = seen["completions"];
  EXPECT_NE(std::find(completions.begin(), completions.end(), "CTRLF2"), completions.end()) << seen["completions"].dump();
  EXPECT_TRUE(std::all_of(completions.begin(), completions.end(), [](const std::string& c) { return c.starts_with("CTRL"); }));

  // The jump lands on DONE: (row 7 counted from 1, column 0).
  EXPECT_EQ(seen["after_jump"], Json::array({7, 0}));
}

}  // namespace
}  // namespace quorc::lsp
