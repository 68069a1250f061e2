#include "io/dos_path.hpp"

#include <climits>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "text/text.hpp"

namespace quorc::io {

// True when the two names differ at most in the case of ASCII letters.
static bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upcase_char(a[i]) != upcase_char(b[i])) return false;
  }
  return true;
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

// How many positions of a case variant have exactly the written byte.
static std::size_t bytes_as_written(std::string_view name, std::string_view component) {
  std::size_t same = 0;
  for (std::size_t i = 0; i < name.size(); ++i) same += name[i] == component[i] ? 1u : 0u;
  return same;
}

// Whether case variant `a` is a closer match for the written component than
// `b`: more bytes as written, then the first in byte order.
static bool closer_variant(std::string_view a, std::string_view b, std::string_view component) {
  const std::size_t same_a = bytes_as_written(a, component);
  const std::size_t same_b = bytes_as_written(b, component);
  return same_a != same_b ? same_a > same_b : a < b;
}

// The real name of the entry in `dir` that `component` means: the name as
// written if present, else its upper-case form, else the case variant with
// the most bytes as written (the first in byte order among equals). A
// directory that cannot be listed has no entries.
static std::optional<std::string> find_entry(const FileHook& hook, const std::string& dir,
                                             std::string_view component) {
  const std::string upper = upcased(component);
  bool upper_present = false;
  std::optional<std::string> folded;
  if (ask_hook(hook, FileOp::list, dir) != kOk) return folded;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  const std::filesystem::directory_iterator end;
  while (!ec && it != end) {
    std::string name = it->path().filename().string();
    if (name == component) return name;
    if (name == upper) upper_present = true;
    if (same_ignoring_case(name, component) && (!folded || closer_variant(name, *folded, component))) {
      folded = std::move(name);
    }
    it.increment(ec);
  }
  if (upper_present) return upper;
  return folded;
}

// Whether `dir` holds an entry of exactly this name; asking is far cheaper
// than listing a large directory.
static bool entry_present(const FileHook& hook, const std::string& dir, std::string_view name) {
  const std::string path = dir + (dir.back() == '/' ? "" : "/") + std::string(name);
  if (ask_hook(hook, FileOp::stat, path) != kOk) return false;
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The host name for one component: as written or upper-cased when such an
// entry exists, else the case variant the directory's listing holds.
static std::optional<std::string> resolve_component(const FileHook& hook, const std::string& dir,
                                                    std::string_view component) {
  if (passes_through(component)) return std::string(component);
  if (entry_present(hook, dir, component)) return std::string(component);
  if (std::string upper = upcased(component); upper != component && entry_present(hook, dir, upper)) return upper;
  return find_entry(hook, dir, component);
}

// Walks the name from the root or the working directory, one entry at a
// time. Past a component that names nothing there is nothing to look up, and
// a name longer than the host takes cannot name a file: both are kept as
// written, so that even an absurd name costs no more than reading it.
std::string host_path(const FileHook& hook, std::string_view dos_name, PathUse use) {
  const std::string slashed = with_forward_slashes(dos_name);
  if (slashed.size() >= PATH_MAX) return slashed;
  const std::vector<std::string_view> parts = split_components(slashed);
  const bool absolute = !slashed.empty() && slashed.front() == '/';
  std::string dir = absolute ? "/" : ".";
  std::string result;
  bool reachable = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (absolute && i == 0) continue;  // the root itself, written as the leading slash
    const bool new_file = use == PathUse::create && i + 1 == parts.size();
    std::optional<std::string> found;
    if (reachable) found = resolve_component(hook, dir, parts[i]);
    reachable = found.has_value();
    const std::string host = found ? std::move(*found) : (new_file ? upcased(parts[i]) : std::string(parts[i]));
    if (i > 0) result += '/';
    result += host;
    if (dir.back() != '/') dir += '/';
    dir += host;
  }
  return result;
}

}  // namespace quorc::io
