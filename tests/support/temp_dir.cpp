#include "support/temp_dir.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace quorc::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorc-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
  previous_cwd = std::filesystem::current_path();
  std::filesystem::current_path(path);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_cwd, ec);
  std::filesystem::remove_all(path, ec);
}

namespace {

// Writes the bytes as the whole content of the file.
void put_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Whether the file name ends in ".src", in any case.
bool is_source_name(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".src";
}

// Larger sources only slow the fuzzer's mutations down.
constexpr std::size_t kMaxSeedBytes = 64 * 1024;

// With QUORC_SEED_CORPUS set to a directory, every source a test writes is
// kept there as well, named by its content, to seed the fuzzer.
void keep_as_seed(const std::filesystem::path& path, std::string_view bytes) {
  const char* corpus = std::getenv("QUORC_SEED_CORPUS");
  if (corpus == nullptr || *corpus == '\0' || !is_source_name(path) || bytes.size() > kMaxSeedBytes) return;
  const std::size_t digest = std::hash<std::string_view>{}(bytes);
  put_bytes(std::filesystem::path(corpus) / ("seed-" + std::to_string(digest) + ".src"), bytes);
}

}  // namespace

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  put_bytes(path, bytes);
  keep_as_seed(path, bytes);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quorc::test
