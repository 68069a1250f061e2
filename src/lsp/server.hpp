// The language server: JSON-RPC 2.0 messages in Content-Length frames, the
// protocol's lifecycle and the documents the editor opened. It reads bytes
// and answers bytes, so the executable, the tests and the fuzzer drive the
// same object; it never writes a file.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/features.hpp"

namespace quorc::lsp {

// The protocol's error codes.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;

// A frame's header block, and a frame's body, may not be longer than these.
inline constexpr std::size_t kHeaderMax = 4096;
inline constexpr std::size_t kBodyMax = std::size_t{256} << 20;

class Server {
 public:
  // Takes bytes from the client; answers every frame they complete, framed.
  std::string receive(std::string_view bytes);

  // Handles one message body; answers the bodies of the messages to send.
  std::vector<std::string> handle(std::string_view body);

  // After `exit`: the process ends with this status (0 after a shutdown).
  bool exited() const { return exited_; }
  int exit_status() const { return shut_down_ ? 0 : 1; }

 private:
  void dispatch(const Json& message, std::vector<std::string>& out);
  Json answer(const std::string& method, const Json& params);
  void notify(const std::string& method, const Json& params, std::vector<std::string>& out);
  void publish(const OpenDocument& document, std::vector<std::string>& out);
  const OpenDocument& document(const Json& params) const;

  std::string buffer_;
  std::map<std::string, OpenDocument> documents_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exited_ = false;
};

// A body in its frame: the Content-Length header and the blank line.
std::string frame(std::string_view body);

}  // namespace quorc::lsp
