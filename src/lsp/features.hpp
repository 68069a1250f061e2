// The answers of the language server about one document, as protocol
// values: each reads the document's text, its analysis and the language
// tables, never the compiler's state.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/analysis.hpp"
#include "lsp/document.hpp"

namespace quorc::lsp {

using Json = nlohmann::json;

// One open document and what the server knows of it.
struct OpenDocument {
  std::string uri;
  TextDocument text;
  Analysis analysis;
  long long version = 0;
};

// The protocol's Range of a byte stretch of the document.
Json range_json(const TextDocument& document, std::size_t offset, std::size_t length);

// A document publishes at most this many diagnostics, the errors first: an
// editor shows no more, and a source of a million copied macros would
// otherwise send a warning for each.
inline constexpr std::size_t kDiagnosticsMax = 1000;

// Every macro's first error and the warnings of -Wall, from a compile of
// the text in memory that writes no file. `name` is the source's file name,
// `uri` the document's, for the notes.
Json diagnostics(const TextDocument& document, const std::string& name, const std::string& uri);

Json hover(const OpenDocument& document, TextPosition position);
Json completion(const OpenDocument& document, TextPosition position);
Json signature_help(const OpenDocument& document, TextPosition position);
Json definition(const OpenDocument& document, TextPosition position);
Json references(const OpenDocument& document, TextPosition position, bool include_declaration);
Json document_symbols(const OpenDocument& document);
Json folding_ranges(const OpenDocument& document);

}  // namespace quorc::lsp
