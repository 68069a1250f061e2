// A fresh scratch directory per test, made the working directory while the
// test runs so that relative source and output names land inside it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorc::test {

struct TempDir {
  std::filesystem::path path;
  std::filesystem::path previous_cwd;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);
bool file_exists(const std::filesystem::path& path);
// The names of the entries in a directory, sorted.
std::vector<std::string> entries(const std::filesystem::path& dir);

}  // namespace quorc::test
