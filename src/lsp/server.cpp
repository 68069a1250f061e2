/*
 * Cuts the client's byte stream into Content-Length frames and turns each JSON-RPC body into the
 * bodies to send back. Bytes go from receive to handle, which parses a body, and on to dispatch,
 * which sends a message with an id to answer and one without to notify. Both share documents_:
 * notify opens, edits and closes its entries, and answer reads them through document(). The three
 * lifecycle flags only ever go from false to true, and they decide which messages are served.
 * Replies stay unframed until receive frames them.
 */
#include "lsp/server.hpp"

#include <charconv>
#include <stdexcept>

#include "driver/version.hpp"
#include "text/text.hpp"

namespace quorc::lsp {
namespace {

// A request that cannot be answered: the protocol's code and a message.
struct RequestError {
  // Not derived from std::exception, so dispatch needs a handler of its own for it.
  int code = 0;
  std::string message;
};

// Invalid UTF-8 in a string is replaced, not thrown on: error_body also runs inside the catch
// handlers of dispatch, where a second exception would escape.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// `id` is null when the failing message gave no usable one, as after a parse error.
std::string error_body(const Json& id, int code, const std::string& message) {
  return dump(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// Makes no checks of its own: `at` throws a Json::exception for a missing field, which dispatch
// turns into kInvalidParams.
TextPosition position_param(const Json& params) {
  const Json& position = params.at("position");
  return {position.at("line").get<std::uint32_t>(), position.at("character").get<std::uint32_t>()};
}

// Serves didChange, so a malformed range ends in the handlers of notify and gets no reply.
TextRange range_param(const Json& range) {
  const Json& start = range.at("start");
  const Json& end = range.at("end");
  return {{start.at("line").get<std::uint32_t>(), start.at("character").get<std::uint32_t>()},
          {end.at("line").get<std::uint32_t>(), end.at("character").get<std::uint32_t>()}};
}

// The file name a document's source is shown by: the last part of its URI,
// which the compiler shows as it shows a source named on its command line.
std::string source_name(const std::string& uri) {
  const std::size_t slash = uri.find_last_of('/');
  std::string name = slash == std::string::npos ? uri : uri.substr(slash + 1);
  // A URI that ends in a slash leaves an empty name, and a last part such as "-x" starts with a
  // dash; both get this fixed name instead.
  if (name.empty() || name.starts_with('-')) name = "SOURCE.SRC";
  return name;
}

// Must agree with the methods handled below: change 2 announces incremental edits, which is why
// didChange accepts ranges, and with includeText false a didSave brings no text, so the kept one
// is used.
Json capabilities() {
  return Json{
      {"positionEncoding", "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"hoverProvider", true},
      {"completionProvider", {{"triggerCharacters", {"<"}}}},
      {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"documentSymbolProvider", true},
      {"foldingRangeProvider", true},
  };
}

}  // namespace

// The length counts bytes, not characters: the body "{}" becomes "Content-Length: 2", a blank line
// and the two bytes.
std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// Frames may arrive split or several at once. `at` moves past each finished frame, and what lies
// behind it is erased only after the loop, since `body` is a view into buffer_. Once `exit` is
// handled, later frames are left unread.
std::string Server::receive(std::string_view bytes) {
  buffer_.append(bytes);
  std::string out;
  std::size_t at = 0;
  while (!exited_) {
    const std::size_t blank = buffer_.find("\r\n\r\n", at);
    if (blank == std::string::npos) {
      // No header block this long is a header block: drop it and go on.
      if (buffer_.size() - at > kHeaderMax) {
        out += frame(error_body(nullptr, kParseError, "header too long"));
        at = buffer_.size();
      }
      break;
    }
    // Stays empty without a Content-Length header, which is an error, unlike a length of 0. Other
    // headers are skipped if they have a colon; if the length is repeated, the last one counts.
    std::optional<std::size_t> length;
    bool bad = false;
    for (std::size_t line = at; line < blank;) {
      std::size_t eol = buffer_.find("\r\n", line);
      if (eol == std::string::npos || eol > blank) eol = blank;
      const std::string_view header = std::string_view(buffer_).substr(line, eol - line);
      const std::size_t colon = header.find(':');
      if (colon == std::string_view::npos) {
        bad = true;
      } else if (upcased(header.substr(0, colon)) == "CONTENT-LENGTH") {
        std::string_view value = header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        std::size_t n = 0;
        // from_chars takes no sign or leading space and stops at the first non-digit, so the test
        // on `end` refuses "12x". The bound on n keeps the sums with *length below from
        // overflowing.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec != std::errc{} || end != value.data() + value.size() || n > kBodyMax) {
          bad = true;
        } else {
          length = n;
        }
      }
      line = eol + 2;
    }
    if (bad || !length) {
      out += frame(error_body(nullptr, kParseError, "bad message header"));
      // Without a length the end of the body is unknown, so the search for a header resumes right
      // after the blank line.
      at = blank + 4;
      continue;
    }
    // The body is incomplete: `at` still points to the header, which is read again when more bytes
    // arrive.
    if (buffer_.size() - (blank + 4) < *length) break;
    const std::string_view body = std::string_view(buffer_).substr(blank + 4, *length);
    for (const std::string& message : handle(body)) out += frame(message);
    // For "Content-Length: 2" at position 0, blank is 17, the body starts at 21 and the next frame
    // at 23.
    at = blank + 4 + *length;
  }
  buffer_.erase(0, at);
  return out;
}

std::vector<std::string> Server::handle(std::string_view body) {
  std::vector<std::string> out;
  // With exceptions turned off, a syntax error yields a discarded value.
  Json message = Json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    out.push_back(error_body(nullptr, kParseError, "the message is no JSON"));
    return out;
  }
  dispatch(message, out);
  return out;
}

// Adds at most one reply for a request. An array is refused as a whole, so a JSON-RPC batch gets a
// single error.
void Server::dispatch(const Json& message, std::vector<std::string>& out) {
  if (!message.is_object()) {
    out.push_back(error_body(nullptr, kInvalidRequest, "a message is a JSON object"));
    return;
  }
  const auto method_at = message.find("method");
  const auto id_at = message.find("id");
  // A null id still marks a request and is answered with null; a fraction, a boolean or an object
  // is no id and is refused below.
  const bool has_id = id_at != message.end() && (id_at->is_number_integer() || id_at->is_string() || id_at->is_null());
  const Json id = has_id ? *id_at : Json(nullptr);
  if (method_at == message.end() || !method_at->is_string()) {
    // An answer to a request of the server's own is none: it asks nothing.
    if (message.contains("result") || message.contains("error")) return;
    out.push_back(error_body(id, kInvalidRequest, "a request names its method"));
    return;
  }
  if (id_at != message.end() && !has_id) {
    out.push_back(error_body(nullptr, kInvalidRequest, "an id is a number or a string"));
    return;
  }
  const std::string method = method_at->get<std::string>();
  const auto params_at = message.find("params");
  const Json params = params_at != message.end() ? *params_at : Json::object();
  if (!has_id) {
    notify(method, params, out);
    return;
  }
  // Tested before initialized_, so a second `initialize` after a shutdown gets this error too.
  if (shut_down_) {
    out.push_back(error_body(id, kInvalidRequest, "the server was shut down"));
    return;
  }
  if (!initialized_ && method != "initialize") {
    out.push_back(error_body(id, kServerNotInitialized, "the server is not initialized"));
    return;
  }
  try {
    // The result is complete before anything is added to `out`, so a throw leaves just the error
    // reply. Json::exception derives from std::exception and must be caught first.
    Json result = answer(method, params);
    out.push_back(dump(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
  } catch (const RequestError& error) {
    out.push_back(error_body(id, error.code, error.message));
  } catch (const Json::exception& error) {
    out.push_back(error_body(id, kInvalidParams, error.what()));
  } catch (const std::exception& error) {
    // A fault of the server's own: the editor is told, and the server goes on.
    out.push_back(error_body(id, kInternalError, error.what()));
  }
}

// The reference points into documents_ and holds until that entry is erased; reopening the URI
// overwrites what it refers to.
const OpenDocument& Server::document(const Json& params) const {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const auto found = documents_.find(uri);
  if (found == documents_.end()) throw RequestError{kInvalidParams, "no open document " + uri};
  return found->second;
}

Json Server::answer(const std::string& method, const Json& params) {
  if (method == "initialize") {
    if (initialized_) throw RequestError{kInvalidRequest, "initialize came twice"};
    initialized_ = true;
    return Json{{"capabilities", capabilities()}, {"serverInfo", {{"name", "quorc-lsp"}, {"version", kVersion}}}};
  }
  if (method == "shutdown") {
    shut_down_ = true;
    return nullptr;
  }
  if (method == "textDocument/hover") return hover(document(params), position_param(params));
  if (method == "textDocument/completion") return completion(document(params), position_param(params));
  if (method == "textDocument/signatureHelp") return signature_help(document(params), position_param(params));
  if (method == "textDocument/definition") return definition(document(params), position_param(params));
  if (method == "textDocument/references") {
    // `contains` has to come first: operator[] on a const object must not be given an absent key.
    const bool declaration = params.contains("context") && params["context"].value("includeDeclaration", false);
    return references(document(params), position_param(params), declaration);
  }
  if (method == "textDocument/documentSymbol") return document_symbols(document(params));
  if (method == "textDocument/foldingRange") return folding_ranges(document(params));
  throw RequestError{kMethodNotFound, "no method " + method};
}

// Hands over the text, not the analysis, so each call costs a compile. The version tells the
// editor which state of the text the diagnostics belong to.
void Server::publish(const OpenDocument& document, std::vector<std::string>& out) {
  Json params{{"uri", document.uri},
              {"version", document.version},
              {"diagnostics", diagnostics(document.text, source_name(document.uri), document.uri)}};
  out.push_back(dump(Json{{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", std::move(params)}}));
}

void Server::notify(const std::string& method, const Json& params, std::vector<std::string>& out) {
  // Comes before the lifecycle test, so `exit` works in every state; exit_status then depends on
  // whether a shutdown came first.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  // Before initialize and after shutdown a notification is dropped.
  if (!initialized_ || shut_down_) return;
  try {
    if (method == "textDocument/didOpen") {
      const Json& item = params.at("textDocument");
      OpenDocument opened{item.at("uri").get<std::string>(), TextDocument(item.at("text").get<std::string>()), {}, 0};
      opened.version = item.value("version", 0LL);
      opened.analysis = analyse(opened.text.text());
      // Opening a URI again replaces its document. `opened` has been moved from here, so the
      // stored entry is published.
      const auto [at, inserted] = documents_.insert_or_assign(opened.uri, std::move(opened));
      publish(at->second, out);
    } else if (method == "textDocument/didChange") {
      const auto found = documents_.find(params.at("textDocument").at("uri").get<std::string>());
      if (found == documents_.end()) return;
      OpenDocument& changed = found->second;
      // Changes apply in order, each range referring to the text the earlier ones left; the
      // analysis runs once, after the last. A change without a range replaces the whole text.
      for (const Json& change : params.at("contentChanges")) {
        const std::string text = change.at("text").get<std::string>();
        if (change.contains("range")) {
          changed.text.replace(range_param(change.at("range")), text);
        } else {
          changed.text.assign(text);
        }
      }
      changed.version = params.at("textDocument").value("version", changed.version);
      changed.analysis = analyse(changed.text.text());
      publish(changed, out);
    } else if (method == "textDocument/didClose") {
      const std::string uri = params.at("textDocument").at("uri").get<std::string>();
      // The empty list makes the editor clear what it shows for the document; closing one that was
      // not open sends nothing.
      if (documents_.erase(uri) != 0) {
        out.push_back(dump(Json{{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
                                {"params", {{"uri", uri}, {"diagnostics", Json::array()}}}}));
      }
    } else if (method == "textDocument/didSave") {
      const auto found = documents_.find(params.at("textDocument").at("uri").get<std::string>());
      if (found != documents_.end()) publish(found->second, out);
    }
  } catch (const Json::exception&) {
    // A notification has no answer: one with bad parameters changes nothing.
  } catch (const std::exception& error) {
    // A fault of the server's own goes to the editor's log as an error.
    out.push_back(dump(Json{{"jsonrpc", "2.0"}, {"method", "window/logMessage"},
                            {"params", {{"type", 1}, {"message", std::string("quorc-lsp: ") + error.what()}}}}));
  }
}

}  // namespace quorc::lsp
