// The language server's target: arbitrary bytes as the client's stream, as
// one message, and as an open document asked every question at places the
// bytes pick. Whatever comes, the server answers in frames of valid JSON and
// never crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lsp/server.hpp"

namespace {

using quorc::lsp::Json;
using quorc::lsp::Server;

// Every frame the server wrote parses as JSON.
void check_frames(std::string_view out) {
  while (!out.empty()) {
    const std::size_t blank = out.find("\r\n\r\n");
    if (blank == std::string_view::npos) std::abort();
    const std::string_view header = out.substr(0, blank);
    const std::size_t length = std::stoul(std::string(header.substr(header.find(':') + 1)));
    if (blank + 4 + length > out.size()) std::abort();
    const Json message = Json::parse(out.substr(blank + 4, length), nullptr, false);
    if (message.is_discarded()) std::abort();
    // A fault of the server's own, which it reports and survives, is a finding all the same.
    if (message.contains("error") && message["error"].value("code", 0) == quorc::lsp::kInternalError) std::abort();
    if (message.value("method", "") == "window/logMessage") std::abort();
    out.remove_prefix(blank + 4 + length);
  }
}

void send(Server& server, const Json& message) {
  check_frames(server.receive(quorc::lsp::frame(message.dump(-1, ' ', false, Json::error_handler_t::replace))));
}

Server initialized() {
  Server server;
  send(server, {{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", Json::object()}});
  send(server, {{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});
  return server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    Server raw;
    check_frames(raw.receive(bytes));
  }
  {
    Server server = initialized();
    std::string framed;
    for (const std::string& body : server.handle(bytes)) framed += quorc::lsp::frame(body);
    check_frames(framed);
  }
  Server server = initialized();
  const char* uri = "file:///fuzz/FUZZ.SRC";
  send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", std::string(bytes)}}}}}});
  int id = 1;
  const auto ask = [&](const char* method, std::uint32_t line, std::uint32_t character) {
    send(server, {{"jsonrpc", "2.0"}, {"id", ++id}, {"method", method},
                  {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}},
                              {"context", {{"includeDeclaration", true}}}}}});
  };
  // Places picked by the first bytes, and one past everything.
  for (std::size_t at = 0; at + 1 < size && at < 16; at += 2) {
    const std::uint32_t line = data[at] % 8;
    const std::uint32_t character = data[at + 1] % 64;
    for (const char* method : {"textDocument/hover", "textDocument/signatureHelp", "textDocument/definition",
                               "textDocument/references"}) {
      ask(method, line, character);
    }
    // The whole vocabulary is a long answer: asked at the first place only.
    if (at == 0) ask("textDocument/completion", line, character);
  }
  ask("textDocument/hover", 1u << 31, 1u << 31);
  send(server, {{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "textDocument/documentSymbol"}, {"params", {{"textDocument", {{"uri", uri}}}}}});
  send(server, {{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "textDocument/foldingRange"}, {"params", {{"textDocument", {{"uri", uri}}}}}});
  // An edit in the middle of the text, of its own first bytes.
  if (size >= 4) {
    const Json range{{"start", {{"line", data[0] % 4}, {"character", data[1] % 16}}},
                     {"end", {{"line", data[2] % 4}, {"character", data[3] % 16}}}};
    send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                  {"params", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                              {"contentChanges", {{{"range", range}, {"text", std::string(bytes.substr(0, 8))}}}}}}});
  }
  return 0;
}
