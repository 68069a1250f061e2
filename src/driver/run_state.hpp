// Everything one run of the compiler works on, each layer's record wired to
// the ones below it. A fresh Run starts every run (start_run), so the
// compiler can run many times in one process.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codegen/code.hpp"
#include "diag/diagnostics.hpp"
#include "diag/stream.hpp"
#include "driver/output_files.hpp"
#include "driver/record_observer.hpp"
#include "driver/settings.hpp"
#include "driver/source_loop.hpp"
#include "io/file_hook.hpp"
#include "io/file_io.hpp"
#include "parse/parser.hpp"
#include "scan/scanner.hpp"

namespace quorc {

struct Run {
  // The layers hold references to the members before them: a copy would
  // point into the run it was made from.
  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  RunSettings settings;                                   // what the command line asked for
  io::FileHook file_hook;                                 // asked before every file operation
  Diagnostics diag{nullptr, &settings.source_file_name};  // shows the source as the command line names it
  std::vector<std::uint8_t> source_block;                 // the source's buffer, sized at start-up
  std::optional<std::string> source_text;                 // when set, compiled in place of the source file
  io::FileHandle source_file;                             // the source file, open while it is read
  io::FileInfo source_info;                               // what the source file is, so that no output replaces it
  Scanner scan{diag};
  MacroCode code{diag};
  Parser parser{scan, code, diag, settings.debug};
  SourceLoop source;                                      // the top level of the source
  OutputFiles outputs;                                    // the compiled macro files being written
  RecordObserver on_record;                               // takes the records in place of the files, when set
  // When set, called before a file is opened to be added to: beside other
  // sources, it waits until the earlier ones have put their files in place.
  std::function<void()> before_append;
  OutputClaims* claims = nullptr;                         // beside other sources: who writes which file
  std::size_t source_index = 0;                           // this source's place on the command line
  bool stop_by_throwing = false;                          // a stop signal throws StopRequest, for the owner of several runs
  bool holds_reports = false;                             // a tool reads the reports after the run: all are held
  std::unique_ptr<StreamWriter> stream_writer;            // the diagnostics stream, once it is written
};

}  // namespace quorc
