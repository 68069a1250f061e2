// quorc-dis end to end: the listing's bytes for a source and for its
// compiled file, what it writes (nothing), and its exit statuses.
#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dis/dis.hpp"
#include "dis/listing.hpp"
#include "dis/real_text.hpp"
#include "lang/real.hpp"
#include "mac/instructions.hpp"
#include "mac/record.hpp"
#include "mac/record_stream.hpp"
#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

struct DisResult {
  int status = -1;
  std::string out;
};

// The lister run in-process on these parameters.
DisResult run_dis(const std::vector<std::string>& params) {
  std::ostringstream out;
  DisResult result;
  result.status = dis::run_dis(params, out);
  result.out = out.str();
  return result;
}

// The lines of a listing that are not source lines.
std::string without_source_lines(const std::string& listing) {
  std::string text;
  for (std::size_t at = 0; at < listing.size();) {
    const std::size_t end = listing.find("\r\n", at) + 2;
    if (listing[at] != ';') text += listing.substr(at, end - at);
    at = end;
  }
  return text;
}

constexpr std::string_view kWhileSource =
    "$MACRO DEMO;\r\nDEF_INT(I);\r\nWHILE I < 3 DO\r\n++ I;\r\nEND;\r\nEND_MACRO;\r\n";

// The header lines of the WHILE example's record.
const std::string kWhileHead = lines({
    "MACRO DEMO",
    "  key        none  00 00",
    "  mode       EDIT",
    "  flags      none",
    "  code       22 bytes",
    "  variables  string 0, integer 1, real 0, character 0",
});

TEST(Dis, ListsTheWhileLoopBeneathItsSourceLines) {
  TempDir dir;
  write_file("w.src", kWhileSource);
  const DisResult result = run_dis({"w.src"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kWhileHead + lines({
                                         "; 2: DEF_INT(I);",
                                         "; 3: WHILE I < 3 DO",
                                         "$0005  01 01              READ_INT        slot 1",
                                         "$0007  E4 03              INT1            3",
                                         "$0009  0B                 <               integer",
                                         "$000A  09 12 00           GOTO_IF_FALSE   $0012",
                                         "; 4: ++ I;",
                                         "$000D  CA 01              ++              slot 1",
                                         "; 5: END;",
                                         "$000F  08 05 00           GOTO            $0005",
                                         "; 6: END_MACRO;",
                                         "$0012  05                 END_MACRO",
                                         "$0013  05                 END_MACRO",
                                         "$0014  05                 END_MACRO",
                                         "$0015  00                 END_OF_CODE",
                                     }));
  EXPECT_EQ(entries("."), std::vector<std::string>{"w.src"});  // nothing written, no temporary file
}

TEST(Dis, ListsACompiledFileAsItsSourceWithoutTheSourceLines) {
  TempDir dir;
  write_file("w.src", std::string(kWhileSource) + "$MACRO B TO <ALTF1> FROM ALL TRANS PERM; KEY_IN(<A><ALTF1>); END_MACRO;\r\n");
  ASSERT_EQ(run_quorc({"w.src"}).status, 0);
  const DisResult listed = run_dis({"demo.mac"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, without_source_lines(run_dis({"w.src"}).out));
  EXPECT_NE(listed.out.find("\r\nMACRO B\r\n  key        <ALTF1>  00 68\r\n  mode       ALL\r\n  flags      TRANS PERM\r\n"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("$0005  36 0D 00 41 1E 00  KEY_IN          <SHFTA><ALTF1> end $000D\r\n"), std::string::npos) << listed.out;
}

// A source of many macros is listed a record at a time as the compile
// makes them, each beneath its own lines; one whose error comes after them
// all gives its diagnostic alone.
TEST(Dis, ASourceOfManyMacrosListsEachBeneathItsLinesAndWithAnErrorOnlyTheDiagnostic) {
  TempDir dir;
  std::string source = "$MACRO_FILE OUT;\r\n";
  for (int i = 0; i < 3000; ++i) {
    source += "$MACRO M" + std::to_string(i) + ";\r\nDEF_INT(I);\r\nI := " + std::to_string(i) +
              ";\r\nWHILE I < 3 DO ++ I; END;\r\nEND_MACRO;\r\n";
  }
  write_file("m.src", source);
  ASSERT_EQ(run_quorc({"m.src"}).status, 0);
  const DisResult compiled = run_dis({"out.mac"});
  const DisResult listed = run_dis({"m.src"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_TRUE(without_source_lines(listed.out) == compiled.out) << "the listings differ";
  EXPECT_NE(listed.out.find("\r\nMACRO M2999\r\n"), std::string::npos);
  EXPECT_NE(listed.out.find("\r\n; 14999: I := 2999;\r\n$0005  E5 B7 0B           INT2            2999\r\n"), std::string::npos);
  write_file("m.src", source + "$MACRO BAD;\r\nGOTO NOWHERE;\r\nEND_MACRO;\r\n");
  const DisResult failed = run_dis({"m.src"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.out, lines({"M.SRC(15004, 10): ERROR 14: Label 'NOWHERE' not found"}));
}

TEST(Dis, ShowsEveryStatementOfTheExampleAboveItsCode) {
  const std::string demo = std::string(QUORC_SOURCE_DIR) + "/examples/DEMO.SRC";
  std::set<std::uint32_t> statement_lines;
  RunOptions options;
  options.on_statement = [&](const StatementStart& start) { statement_lines.insert(start.position.line); };
  options.on_record = [](std::span<const std::uint8_t>) {};
  ASSERT_EQ(run_quorc({demo}, std::move(options)).status, 0);
  const DisResult result = run_dis({demo});
  EXPECT_EQ(result.status, 0);
  ASSERT_GT(statement_lines.size(), 40u);
  for (const std::uint32_t line : statement_lines) {
    EXPECT_NE(result.out.find("\r\n; " + std::to_string(line) + ": "), std::string::npos) << line;
  }
}

TEST(Dis, WatchingStatementsChangesNothingTheCompilerPrintsOrWrites) {
  TempDir dir;
  write_file("w.src", kWhileSource);
  const RunResult plain = run_quorc({"w.src"});
  const std::string plain_bytes = read_file("DEMO.MAC");
  RunOptions options;
  int statements = 0;
  options.on_statement = [&statements](const StatementStart&) { ++statements; };
  const RunResult watched = run_quorc({"w.src"}, std::move(options));
  EXPECT_GE(statements, 5);
  EXPECT_EQ(watched.status, plain.status);
  EXPECT_EQ(watched.out, plain.out);
  EXPECT_EQ(read_file("DEMO.MAC"), plain_bytes);
}

TEST(Dis, ASourceWithAnErrorGivesTheCompilersDiagnostic) {
  TempDir dir;
  write_file("bad.src", "$MACRO_FILE OUT\r\n$MACRO A;\r\nGOTO NOWHERE;\r\nEND_MACRO;\r\n");
  const DisResult result = run_dis({"bad.src"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, lines({"BAD.SRC(4, 10): ERROR 14: Label 'NOWHERE' not found"}));
  EXPECT_EQ(entries("."), std::vector<std::string>{"bad.src"});
}

// Every byte, quoted as the listing quotes it, compiles back to itself.
TEST(Dis, QuotedStringsCompileBackToTheirBytes) {
  constexpr std::size_t kChunk = 32;
  for (std::size_t first = 0; first < 256; first += kChunk) {
    SCOPED_TRACE(first);
    std::vector<std::uint8_t> chars;
    for (std::size_t c = first; c < first + kChunk; ++c) chars.push_back(static_cast<std::uint8_t>(c));
    TempDir dir;
    write_file("q.src", "$MACRO Q; MAKE_MESSAGE(" + dis::quoted(chars) + "); END_MACRO;\r\n");
    ASSERT_EQ(run_quorc({"q.src"}).status, 0);
    const std::string file = read_file("Q.MAC");
    const mac::DecodedFile decoded = mac::decode_records(bytes_of(file));
    ASSERT_EQ(decoded.records.size(), 1u);
    const std::vector<mac::Instruction> code = mac::decode_instructions(decoded.records[0].code);
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(hex(code[0].text), hex(std::span<const std::uint8_t>(chars)));
  }
}

// A real as printf's %.12g writes its value, with ".0" when that shows no
// point and no exponent: what the listing shows.
std::string printf_real(const Real6& real) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), decode_real(real), std::chars_format::general, 12);
  std::string value(text.data(), result.ptr);
  if (value.find_first_of(".e") == std::string::npos) value += ".0";
  return value;
}

// Every exponent, with fractions of every kind (ties between two 12-digit
// values among them: an odd fraction at the exponent of 2^39 is a number
// and a half), both signs, and the reals next to the powers of ten where the
// form changes.
TEST(Dis, RealsShowTwelveDigitsInTheFormPrintfGivesThem) {
  std::mt19937_64 random(20241220);
  std::vector<Real6> reals;
  for (int exponent = 0; exponent < 256; ++exponent) {
    std::vector<std::uint64_t> fractions = {0, 1, 2, (std::uint64_t{1} << 39) - 1, std::uint64_t{1} << 38};
    for (int i = 0; i < 300; ++i) fractions.push_back(random() & ((std::uint64_t{1} << 39) - 1));
    for (const std::uint64_t fraction : fractions) {
      for (const std::uint8_t sign : {std::uint8_t{0}, kRealSignBit}) {
        Real6 real{static_cast<std::uint8_t>(exponent)};
        for (std::size_t i = 1; i < real.size(); ++i) real[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
        real[5] = static_cast<std::uint8_t>((real[5] & 0x7F) | sign);
        reals.push_back(real);
      }
    }
  }
  for (int power = -39; power <= 38; ++power) {
    for (const std::string_view digits : {"1.", "9.99999999999", "9.999999999995", "9.9999999999949", "5.", "1.00000000000050"}) {
      const std::string literal = power >= 0 ? std::string(digits) + "E" + std::to_string(power)
                                             : "0." + std::string(static_cast<std::size_t>(-power - 1), '0') +
                                                   std::string(digits).erase(1, 1);
      if (const std::optional<Real6> real = encode_real(literal)) {
        reals.push_back(*real);
        Real6 above = *real;
        ++above[1];
        reals.push_back(above);
      }
    }
  }
  for (const Real6& real : reals) {
    std::string shown;
    dis::append_real(shown, real);
    ASSERT_EQ(shown, printf_real(real)) << hex(real);
  }
}

struct DisCase {
  std::string_view name;
  std::string file;  // the bytes of X.MAC, unless `missing`
  bool missing;
  int status;
  std::string_view last_line;
};

void PrintTo(const DisCase& c, std::ostream* os) { *os << c.name; }

class DisFiles : public ::testing::TestWithParam<DisCase> {};

TEST_P(DisFiles, EndWithAClearMessageAndTheirStatus) {
  const DisCase& c = GetParam();
  TempDir dir;
  if (!c.missing) write_file("x.mac", c.file);
  const DisResult result = run_dis({"x.mac"});
  EXPECT_EQ(result.status, c.status);
  ASSERT_TRUE(result.out.ends_with(std::string(c.last_line) + "\r\n")) << result.out;
}

const std::string kWhileRecord = record({"DEMO", "00 01 00 00 AA 01 01 E4 03 0B 09 12 00 CA 01 08 05 00 05 05 05 00"});

INSTANTIATE_TEST_SUITE_P(
    Dis, DisFiles,
    ::testing::Values(
        DisCase{"a missing file", "", true, 2, "X.MAC: ERROR 101: File NOT Found"},
        DisCase{"an empty file", "", false, 1, "X.MAC: ERROR: no record"},
        DisCase{"text", "hello, world\n", false, 1, "X.MAC($0000): ERROR: header cut"},
        DisCase{"a record cut short", kWhileRecord.substr(0, kWhileRecord.size() - 1), false, 1,
                "X.MAC($0000): ERROR: code cut"},
        DisCase{"a byte that reads as nothing",
                record({"A", "00 00 00 00 AA 01 01 FF 05 05 05 00"}), false, 1,
                "X.MAC(A $0007): ERROR: FF decodes as nothing"},
        DisCase{"a record as the compiler never writes it", record({"A", "00 00 00 00 AA 05"}), false, 1,
                "X.MAC($0000): ERROR: code not ending in 00"},
        DisCase{"a key list cut short", record({"A", "00 00 00 00 AA 36 0B 00 0D"}), false, 1,
                "X.MAC(A $0005): ERROR: 36 0B operands cut off by the end of the code"}),
    [](const ::testing::TestParamInfo<DisCase>& param) { return test_name_of(param.param.name); });

// The listing of each record alone, as x.mac, and of them all, one after
// the other, in one file.
struct Listings {
  std::vector<std::string> alone;
  std::string file;
};

Listings listings_of(const std::vector<std::string>& records) {
  Listings listings;
  for (const std::string& record : records) {
    write_file("x.mac", record);
    const DisResult one = run_dis({"x.mac"});
    listings.alone.push_back(one.out);
    listings.file += record;
  }
  return listings;
}

// The listings joined as the listing of one file joins its records.
std::string joined(std::span<const std::string> alone) {
  std::string text;
  for (std::size_t i = 0; i < alone.size(); ++i) text += (i > 0 ? "\r\n" : "") + alone[i];
  return text;
}

// A file read in several pieces lists as its records do one by one, the
// records across the places where the reading stopped among them.
TEST(Dis, AFileLongerThanThePiecesReadListsAsItsRecordsOneByOne) {
  TempDir dir;
  const std::vector<std::string> records = many_records(3 * mac::kReadAhead);
  const Listings listings = listings_of(records);
  write_file("x.mac", listings.file);
  const DisResult all = run_dis({"x.mac"});
  EXPECT_EQ(all.status, 0);
  EXPECT_TRUE(all.out == joined(listings.alone)) << "the listings differ";
}

struct BreakCase {
  std::string_view name;
  std::string after;        // the bytes after the whole records
  std::string_view report;  // the line that reports them, the file offset left out
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class DisBreaks : public ::testing::TestWithParam<BreakCase> {};

// Past the first pieces read, after many records: the records before the
// break are listed as they are alone, then the break is reported at its
// offset, with status 1.
TEST_P(DisBreaks, AfterManyRecordsAreReportedAtTheirOffset) {
  TempDir dir;
  const std::vector<std::string> records = many_records(2 * mac::kReadAhead);
  const Listings listings = listings_of(records);
  write_file("x.mac", listings.file + GetParam().after);
  const DisResult result = run_dis({"x.mac"});
  EXPECT_EQ(result.status, 1);
  const std::string report = "X.MAC(" + dis::address_text(listings.file.size()) + "): ERROR: " + std::string(GetParam().report);
  EXPECT_TRUE(result.out == joined(listings.alone) + lines({report})) << result.out.substr(result.out.size() - 200);
}

// A record of the longest code, which the break is inside.
const std::string kLongRecord = record({"LONG", "00 01 00 00 AA " + repeated("E4 07 02 01 ", 16381) + "92 3A 05 05 05 00"});

INSTANTIATE_TEST_SUITE_P(
    Dis, DisBreaks,
    ::testing::Values(BreakCase{"a record cut in its code", kLongRecord.substr(0, kLongRecord.size() / 2), "code cut"},
                      BreakCase{"a record cut in its header", kLongRecord.substr(0, 16), "header cut"},
                      BreakCase{"a header without the signature", "\x16\xAB" + kLongRecord.substr(2), "no signature"}),
    [](const ::testing::TestParamInfo<BreakCase>& param) { return test_name_of(param.param.name); });

// A record with bytes that decode as nothing, among many: listed in its
// place, reported after all of them.
TEST(Dis, BytesThatDecodeAsNothingAmongManyRecordsAreReportedAfterThemAll) {
  TempDir dir;
  std::vector<std::string> records = many_records(2 * mac::kReadAhead);
  const std::size_t odd = records.size() / 2;
  records[odd] = record({"ODD", "00 01 00 00 AA E4 01 02 01 FF 05 05 05 00"});
  const Listings listings = listings_of(records);
  const std::string report = lines({"X.MAC(ODD $0009): ERROR: FF decodes as nothing"});
  ASSERT_TRUE(listings.alone[odd].ends_with(report)) << listings.alone[odd];
  std::vector<std::string> alone = listings.alone;
  alone[odd].resize(alone[odd].size() - report.size());
  write_file("x.mac", listings.file);
  const DisResult result = run_dis({"x.mac"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out == joined(alone) + report) << result.out.substr(result.out.size() - 200);
}

TEST(Dis, CommandLine) {
  const DisResult none = run_dis({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, lines({"FORMAT:  QUORC-DIS file.MAC|file.SRC ...  or  QUORC-DIS --source file.MAC ..."}));
  EXPECT_EQ(run_dis({"-x", "a.mac"}).status, 2);
  const DisResult version = run_dis({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, lines({"quorc-dis 3.01"}));
  const DisResult help = run_dis({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with(none.out)) << help.out;
  EXPECT_EQ(run_dis({"-h"}).out, help.out);
  EXPECT_EQ(run_dis({"-h"}).status, 0);
  TempDir dir;
  std::filesystem::create_directory("d.mac");
  EXPECT_EQ(run_dis({"d.mac"}).out, lines({"D.MAC: ERROR 101: File NOT Found"}));
}

}  // namespace
}  // namespace quorc::test
