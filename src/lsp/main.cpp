// quorc-lsp: the language server on standard input and output.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "lsp/server.hpp"

namespace {

// Writes every byte, going on after an interruption; false when the client
// is gone.
bool write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  quorc::lsp::Server server;
  std::array<char, 65536> chunk{};
  while (!server.exited()) {
    const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    // The client closed the pipe without `exit`: as an exit without shutdown.
    if (n <= 0) return server.exited() ? server.exit_status() : 1;
    if (!write_all(server.receive(std::string_view(chunk.data(), static_cast<std::size_t>(n))))) return 1;
  }
  return server.exit_status();
}
