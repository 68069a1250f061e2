#include "driver/file_names.hpp"

#include "driver/settings.hpp"
#include "scan/text.hpp"

namespace quorc {

namespace {

constexpr std::size_t kDirectoryMax = 67;
constexpr std::size_t kBaseNameMax = 8;
constexpr std::size_t kExtensionMax = 4;

struct SplitPath {
  std::string directory;  // through the last separator
  std::string base;       // up to the first dot
  std::string extension;  // from that dot on, dot included
};

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Splits a path into directory, base name and extension, each cut to its size.
SplitPath split_path(std::string_view path) {
  std::size_t name_start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (is_separator(path[i])) name_start = i + 1;
  }
  const std::string_view name = path.substr(name_start);
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  return SplitPath{cut(path.substr(0, name_start), kDirectoryMax), cut(base, kBaseNameMax),
                   cut(extension, kExtensionMax)};
}

}  // namespace

std::string trim_trailing_blanks(std::string_view path) {
  while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  return cut(path, kPathMax);
}

std::string dir_of(std::string_view path) { return split_path(path).directory; }

std::string ext_of(std::string_view path) {
  const std::string extension = split_path(path).extension;
  return extension.size() <= 1 ? std::string{} : extension.substr(1);
}

std::string dir_and_name(std::string_view path) {
  const SplitPath split = split_path(path);
  return cut(split.directory + split.base, kPathMax);
}

std::string with_backslash(std::string_view path) {
  std::string trimmed = trim_trailing_blanks(path);
  if (!trimmed.empty() && !is_separator(trimmed.back())) trimmed += '\\';
  return cut(trimmed, kPathMax);
}

}  // namespace quorc
