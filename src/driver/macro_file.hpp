// The compiled macro file: records back to back, each a 17-byte header and
// the macro's code block. The first macro of a run creates the file, every
// later one appends its record; the records reach the file when the run ends
// (see output_files.hpp).
#pragma once
#include <string>
#include <string_view>

namespace quorc {

struct Run;

// The file a macro file name means: ".MAC" added when it has no extension,
// the output directory put in front when it has no directory.
std::string macro_file_path(const Run& run, std::string_view macro_file_name);

// Creates the file anew with the current macro's record; error 102 on failure.
bool write_new_macro_file(Run& run);
// Adds the current macro's record to the end of the existing compiled macro
// file, or of the one this run writes under that name; error 102 on failure.
bool append_macro_record(Run& run);

}  // namespace quorc
