// The generators compare what they would write with the committed file.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quorc::tools {

// Reads a whole file; false when it cannot be read.
inline bool read_whole(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace quorc::tools
