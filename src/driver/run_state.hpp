// Everything one run of the compiler works on. A fresh Run starts every run,
// so the compiler can run many times in one process.
#pragma once
#include <cstdint>
#include <vector>

#include "codegen/code.hpp"
#include "codegen/macro_tables.hpp"
#include "diag/diagnostics.hpp"
#include "driver/memory_budget.hpp"
#include "driver/output_files.hpp"
#include "driver/settings.hpp"
#include "driver/source_loop.hpp"
#include "io/buffered_file.hpp"
#include "io/file_hook.hpp"
#include "scan/scanner.hpp"
#include "parse/parser.hpp"

namespace quorc {

struct Run {
  RunSettings settings;
  io::FileHook file_hook;                  // asked before every file operation
  Diagnostics diag{nullptr, &settings.source_file_name};
  std::vector<std::uint8_t> source_block;  // the source file's buffered block
  Scanner scan{diag, file_hook};
  SourceLoop source;
  MacroCode code{diag};
  Parser parser{scan, code, diag, settings.debug};
  OutputFiles outputs;                     // the compiled macro files being written
};

}  // namespace quorc
