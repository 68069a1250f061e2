#include "driver/file_names.hpp"


namespace quorc {

namespace {

struct SplitPath {
  std::string directory;  // through the last separator
  std::string base;       // up to the first dot
  std::string extension;  // from that dot on, dot included
};

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Splits a path into directory, base name and extension. None is cut: on this
// host a shortened name would be the name of another file.
SplitPath split_path(std::string_view path) {
  std::size_t name_start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (is_separator(path[i])) name_start = i + 1;
  }
  const std::string_view name = path.substr(name_start);
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  return SplitPath{std::string(path.substr(0, name_start)), std::string(base), std::string(extension)};
}

}  // namespace

std::string trim_trailing_blanks(std::string_view path) {
  while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  return std::string(path);
}

std::string dir_of(std::string_view path) { return split_path(path).directory; }

std::string ext_of(std::string_view path) {
  const std::string extension = split_path(path).extension;
  return extension.size() <= 1 ? std::string{} : extension.substr(1);
}

std::string dir_and_name(std::string_view path) {
  const SplitPath split = split_path(path);
  return split.directory + split.base;
}

std::string with_backslash(std::string_view path) {
  std::string trimmed = trim_trailing_blanks(path);
  if (!trimmed.empty() && !is_separator(trimmed.back())) trimmed += '\\';
  return trimmed;
}

}  // namespace quorc
