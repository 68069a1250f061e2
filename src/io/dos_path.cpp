#include "io/dos_path.hpp"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace quorc::io {

// ASCII-only folding: DOS names never folded anything beyond 'a'..'z'.
static char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when the two names differ at most in the case of ASCII letters.
static bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// The name a newly created file gets.
static std::string upper_cased(std::string_view name) {
  std::string result(name);
  for (char& c : result) c = ascii_upper(c);
  return result;
}

// DOS separates components with a backslash; the host wants '/'.
static std::string with_forward_slashes(std::string_view dos_name) {
  std::string result(dos_name);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

// The components between the slashes; a leading slash gives an empty first one.
static std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

// Components that name no directory entry of their own.
static bool passes_through(std::string_view component) {
  return component.empty() || component == "." || component == "..";
}

// The real name of the entry in `dir` that `component` means: the exact name
// if present, else the first (sorted) name equal ignoring case. A directory
// that cannot be listed has no entries.
static std::optional<std::string> find_entry(const FileHook& hook, const std::string& dir,
                                             std::string_view component) {
  std::optional<std::string> folded;
  if (ask_hook(hook, FileOp::list, dir) != kOk) return folded;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  const std::filesystem::directory_iterator end;
  while (!ec && it != end) {
    std::string name = it->path().filename().string();
    if (name == component) return name;
    if (same_ignoring_case(name, component) && (!folded || name < *folded)) folded = std::move(name);
    it.increment(ec);
  }
  return folded;
}

// The host name for one component, looked up in the directory reached so far.
static std::string resolve_component(const FileHook& hook, const std::string& dir, std::string_view component,
                                     bool new_file) {
  if (passes_through(component)) return std::string(component);
  if (std::optional<std::string> found = find_entry(hook, dir, component)) return std::move(*found);
  return new_file ? upper_cased(component) : std::string(component);
}

// Walks the name from the root or the working directory, one entry at a time.
std::string host_path(const FileHook& hook, std::string_view dos_name, PathUse use) {
  const std::string slashed = with_forward_slashes(dos_name);
  const std::vector<std::string_view> parts = split_components(slashed);
  const bool absolute = !slashed.empty() && slashed.front() == '/';
  std::string dir = absolute ? "/" : ".";
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (absolute && i == 0) continue;  // the root itself, written as the leading slash
    const bool new_file = use == PathUse::create && i + 1 == parts.size();
    const std::string host = resolve_component(hook, dir, parts[i], new_file);
    if (i > 0) result += '/';
    result += host;
    if (dir.back() != '/') dir += '/';
    dir += host;
  }
  return result;
}

}  // namespace quorc::io
