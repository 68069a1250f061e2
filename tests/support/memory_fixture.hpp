// The scanner, the code generator and the parser over a source text held
// in memory, wired together as a run wires them, but with no run, no file
// and no driver: for testing each of them on its own.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/code.hpp"
#include "diag/diagnostics.hpp"
#include "parse/debug_watch.hpp"
#include "parse/parser.hpp"
#include "scan/scanner.hpp"

namespace quorc::test {

struct MemoryFixture {
  std::string text;
  std::ostringstream out;
  std::string name = "S.SRC";
  Diagnostics diag{&out, &name};
  std::vector<std::uint8_t> block;
  Scanner scan{diag};
  MacroCode code{diag};
  DebugWatch watch{};
  Parser parser{scan, code, diag, watch};

  // Starts scanning `source`; the code buffer is as large as a run's with ample memory.
  explicit MemoryFixture(std::string_view source = "");
  // The members refer to each other.
  MemoryFixture(const MemoryFixture&) = delete;
  MemoryFixture& operator=(const MemoryFixture&) = delete;

  // Every token next_token delivers until the end of the source or an error.
  std::vector<std::string> tokens();
  // The code emitted so far for the current macro.
  std::string emitted() const;
};

}  // namespace quorc::test
