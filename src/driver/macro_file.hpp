// The record of each compiled macro and the file it goes to. The first macro
// of a run creates the file, every later one appends its record; the records
// reach the file when the run ends (see output_files.hpp). The record's bytes
// are those of mac/record.hpp.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/output_files.hpp"

namespace quorc {

struct Run;

// The file a macro file name means: ".MAC" added when it has no extension,
// the output directory put in front when it has no directory.
std::string macro_file_path(const Run& run, std::string_view macro_file_name);

// Writes a record, whose bytes are the parts one after the other, to the
// file the run's macro file name means: a file made anew, or the end of the
// existing compiled macro file or of the one this run writes under that
// name. Every failure is error 102, which leaves the compile.
void write_record_parts(Run& run, std::span<const std::span<const std::uint8_t>> parts, OutputUse use);

}  // namespace quorc
