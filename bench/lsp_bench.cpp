// The language server's diagnostics round trip: a one-character change to
// an open 1 MB document, framed as the editor sends it, until the framed
// diagnostics are ready to be written back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "lsp/server.hpp"

namespace {

using quorc::lsp::Json;

constexpr const char* kUri = "file:///bench/BENCH.SRC";

// About `bytes` of macros with names of their own, each compiling cleanly.
std::string source_of(std::size_t bytes) {
  std::string text;
  for (unsigned n = 0; text.size() < bytes; ++n) {
    text += "$MACRO M" + std::to_string(n) + ";\n"
            "  DEF_INT(I, K);\n"
            "  DEF_STR(S);\n"
            "  I := 3;\n"
            "  K := 0;\n"
            "  S := 'cursor ' + STR(I); { a comment }\n"
            "  WHILE NOT(AT_EOF) AND (K < I) DO EOL; ++ K; END;\n"
            "  TEXT(S);\n"
            "  KEY_IN(<ENTER><HOME>);\n"
            "END_MACRO;\n";
  }
  return text;
}

std::string change(int version, std::uint32_t line, std::uint32_t from, std::uint32_t to, const char* text) {
  const Json range{{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
  return quorc::lsp::frame(Json{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                                {"params", {{"textDocument", {{"uri", kUri}, {"version", version}}},
                                            {"contentChanges", {{{"range", range}, {"text", text}}}}}}}
                               .dump());
}

void BM_DiagnosticsAfterOneCharacter(benchmark::State& state) {
  quorc::lsp::Server server;
  server.receive(quorc::lsp::frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"));
  const std::string text = source_of(static_cast<std::size_t>(state.range(0)));
  server.receive(quorc::lsp::frame(Json{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                                        {"params", {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", text}}}}}}
                                       .dump()));
  // A blank typed in the middle of the document and taken out again, in turn.
  const std::uint32_t line = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n') / 2);
  int version = 1;
  for (auto _ : state) {
    const bool insert = version % 2 == 1;
    const std::string answer = server.receive(change(++version, line, 0, insert ? 0 : 1, insert ? " " : ""));
    benchmark::DoNotOptimize(answer.data());
    if (answer.find("publishDiagnostics") == std::string::npos) state.SkipWithError("no diagnostics published");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DiagnosticsAfterOneCharacter)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
