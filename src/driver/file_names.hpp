// File-name helpers in DOS form. A path splits into a directory part (through
// the last '\', '/' or ':'), a base name (up to the first dot after it) and
// an extension (the rest, dot included). Nothing is cut to DOS lengths.
#pragma once
#include <string>
#include <string_view>

namespace quorc {

std::string trim_trailing_blanks(std::string_view path);
std::string dir_of(std::string_view path);
// The extension without its dot; empty when there is none or only the dot.
std::string ext_of(std::string_view path);
// Directory part and base name; the extension is dropped.
std::string dir_and_name(std::string_view path);
// Trimmed, with a backslash appended unless empty or ending in '\', '/' or ':'.
std::string with_backslash(std::string_view path);

}  // namespace quorc
