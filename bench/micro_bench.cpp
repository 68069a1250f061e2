// Micro-benchmarks of the scanner, the lookups of names in the language
// tables and the conversion of real literals, both ways.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/keys.hpp"
#include "lang/real.hpp"
#include "lang/sysvars.hpp"
#include "scan/scanner.hpp"

namespace {

constexpr std::string_view kMacro =
    "$MACRO M000001 PERM;\n"
    "  DEF_INT(I, J, K);\n"
    "  S := 'cursor ' + STR(I) + ' of ' + STR(J); { a comment }\n"
    "  R := REAL_I(I) / 3.25 + 150.5;\n"
    "  WHILE NOT(AT_EOF) AND (K < I) DO EOL; ++ K; END;\n"
    "  TEXT_COLOR := WHITE + (BLUE * 16);\n"
    "  KEY_IN(<ENTER><HOME>);\n"
    "END_MACRO;\n";

// Every token of a 1 MB source, read from memory through the line reader.
void BM_Scanner(benchmark::State& state) {
  std::string source;
  while (source.size() < 1'000'000) source += kMacro;
  std::vector<std::uint8_t> block(32768);
  std::ostringstream out;
  const std::string name = "BENCH.SRC";
  for (auto _ : state) {
    quorc::Diagnostics diag{&out, &name};
    quorc::Scanner scan{diag};
    quorc::start_scanning(scan, quorc::io::memory_bytes(source), block);
    do {
      quorc::next_token(scan);
    } while (!scan.token.empty() && !scan.ways.stopped);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(BM_Scanner);

// Every name of the command, function, system variable and key tables, and
// as many names that are none of them.
void BM_TableLookups(benchmark::State& state) {
  std::vector<std::string> names;
  for (const auto& row : quorc::kCommandTable) names.emplace_back(row.name);
  for (const auto& row : quorc::kFunctionTable) names.emplace_back(row.name);
  for (const auto& row : quorc::kSysVarTable) names.emplace_back(row.name);
  const std::size_t known = names.size();
  for (std::size_t i = 0; i < known; ++i) names.push_back(names[i] + "Q");
  for (auto _ : state) {
    for (const std::string& name : names) {
      benchmark::DoNotOptimize(quorc::find_command(name));
      benchmark::DoNotOptimize(quorc::find_function(name));
      benchmark::DoNotOptimize(quorc::find_sysvar(name));
      benchmark::DoNotOptimize(quorc::find_key_row(name));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size() * 4));
}
BENCHMARK(BM_TableLookups);

// Real literals of the usual kind, and long ones that need the exact way.
void BM_RealConversion(benchmark::State& state) {
  const std::array<std::string_view, 8> literals = {
      "3.25", "150.5", "8.208419E18", "93914.9163", "0.1", "96904.065032506",
      "1.0000000000009094947017729282379150390625", "170141183460314489226776631181521715200.0",
  };
  for (auto _ : state) {
    for (const std::string_view literal : literals) benchmark::DoNotOptimize(quorc::encode_real(literal));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(literals.size()));
}
BENCHMARK(BM_RealConversion);

// Real literals as sources mostly write them: a few digits after the point,
// or a short mantissa and a small power of ten.
void BM_RealConversionCommon(benchmark::State& state) {
  const std::array<std::string_view, 16> literals = {
      "1.959004E8", "49906.580", "8.583708E5", "6.321576E14", "4.286729E20", "3.700149E12",
      "2.220124E9", "13933.426449620", "52319.2362", "39959.8", "96407.4", "87610.89690812",
      "20932.007270570", "51897.7611", "43266.4430", "8.462759E11",
  };
  for (auto _ : state) {
    for (const std::string_view literal : literals) benchmark::DoNotOptimize(quorc::encode_real(literal));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(literals.size()));
}
BENCHMARK(BM_RealConversionCommon);

// The shortest literals of reals: of usual literals, and of the two ends of
// the range, which only the exact way converts.
void BM_ShortestRealLiteral(benchmark::State& state) {
  std::vector<quorc::Real6> reals;
  for (const std::string_view literal : {"3.25", "150.5", "8.208419E18", "93914.9163", "0.1", "96904.065032506"}) {
    reals.push_back(*quorc::encode_real(literal));
  }
  reals.push_back({0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
  reals.push_back({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  for (auto _ : state) {
    for (const quorc::Real6& real : reals) benchmark::DoNotOptimize(quorc::shortest_real_literal(real));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(reals.size()));
}
BENCHMARK(BM_ShortestRealLiteral);

}  // namespace
