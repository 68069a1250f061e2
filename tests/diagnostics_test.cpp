// The diagnostics stream on standard error: every macro's first error at the
// place at fault, with its real cause, the source line and a caret, notes and
// fixes; the console and the compiled files exactly as without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {


struct CauseCase {
  std::string_view what;
  std::string_view source;
  std::string_view place;                 // "line:column:" of the error in the stream
  std::vector<std::string_view> words;    // what the stream must say
};

// The mistakes new users make, each where the stream must point and what it
// must name: the console keeps its specified line.
TEST(Diagnostics, EachMistakeIsShownAtItsPlaceWithItsCause) {
  const CauseCase cases[] = {
      {"missing ';'", "$MACRO M;\n  DEF_INT(N);\n  N := 1\n  BEEP;\nEND_MACRO;\n", "3:9:",
       {"';' expected at the end of line 3 [33]", "       |         ;\n"}},
      // After a comment the ';' goes after its brace, however the comments nest.
      {"missing ';' before a comment", "$MACRO M;\n  DEF_INT(N);\n  N := 1 { one { two } }\n{ three }\n  BEEP;\nEND_MACRO;\n",
       "4:10:", {"';' expected at the end of line 4 [33]", "       |          ;\n"}},
      {"missing ';' after a comment in an operand", "$MACRO M;\n  DEF_INT(N);\n  N := ({ x } 1 {y})\n  BEEP;\nEND_MACRO;\n",
       "3:21:", {"';' expected at the end of line 3 [33]", "       |                     ;\n"}},
      {"unclosed string", "$MACRO M;\n  TEXT('hello);\n  BEEP;\nEND_MACRO;\n", "2:8:", {"missing closing quote"}},
      {"too few arguments", "$MACRO M;\n  DEF_STR(S);\n  S := COPY('abc', 1);\nEND_MACRO;\n", "3:21:",
       {"COPY takes 3 arguments (string, integer, integer), 2 given"}},
      {"too many arguments", "$MACRO M;\n  GOTO_COL(1, 2);\nEND_MACRO;\n", "2:13:",
       {"GOTO_COL takes 1 argument (integer), more given"}},
      {"unclosed parenthesis", "$MACRO M;\n  DEF_INT(N);\n  N := (1 + 2;\nEND_MACRO;\n", "3:14:",
       {"')' expected to close the '(' at column 8", "3:8: note: the '(' opened here"}},
      {"misspelt command", "$MACRO M;\n  WORD_RIGTH;\nEND_MACRO;\n", "2:3:", {"did you mean 'WORD_RIGHT'?"}},
      {"misspelt function", "$MACRO M;\n  DEF_INT(N); DEF_STR(S);\n  N := LENGHT(S);\nEND_MACRO;\n", "3:8:",
       {"did you mean 'LENGTH'?"}},
      {"undeclared variable", "$MACRO M;\n  COUNT := 0;\nEND_MACRO;\n", "2:3:", {"'COUNT' is not declared", "DEF_INT"}},
      {"argument type", "$MACRO M;\n  DEF_INT(N);\n  TEXT(N);\nEND_MACRO;\n", "3:9:",
       {"argument 1 of TEXT: expected string, found integer"}},
      {"operand types", "$MACRO M;\n  DEF_STR(S);\n  S := 'abc' + 5;\nEND_MACRO;\n", "3:16:",
       {"the operands of '+' must be of one type: string and integer"}},
      {"missing END of a WHILE", "$MACRO M;\n  WHILE 1 DO\n    BEEP;\nEND_MACRO;\n", "4:10:",
       {"1 block is still open", "2:3: note: the WHILE on line 2 is still open"}},
      {"ELSE IF with one END", "$MACRO M;\n  DEF_INT(N);\n  IF N = 1 THEN BEEP;\n  ELSE IF N = 2 THEN BEEP;\n  END;\nEND_MACRO;\n",
       "6:10:", {"4:3: note: the ELSE on line 4 is still open"}},
      {"misspelt label", "$MACRO M;\n  GOTO FINISH;\nFINSH:\nEND_MACRO;\n", "2:8:",
       {"label 'FINISH' is not defined in this macro; did you mean 'FINSH'?"}},
      {"key with a dash", "$MACRO M TO <CTRL-F5>;\nEND_MACRO;\n", "1:13:", {"no key '<CTRL-F5>'; did you mean '<CTRLF5>'?"}},
      {"key that does not exist", "$MACRO M TO <F13>;\nEND_MACRO;\n", "1:13:", {"no key '<F13>'"}},
      {"combination a key lacks", "$MACRO M TO <CTRL/>;\nEND_MACRO;\n", "1:13:", {"no key '<CTRL/>'"}},
      {"double quotes", "$MACRO M;\n  TEXT(\"hello\");\nEND_MACRO;\n", "2:8:", {"strings take single quotes"}},
      {"integer too large", "$MACRO M;\n  DEF_INT(N);\n  N := 3000000000;\nEND_MACRO;\n", "3:8:",
       {"integer out of range (largest 2147483647)"}},
      {"operator without blanks", "$MACRO M;\n  DEF_INT(A, B);\n  IF A<B THEN BEEP; END;\nEND_MACRO;\n", "3:6:",
       {"operators need blanks around them: 'A < B'"}},
      {"variable named like a command", "$MACRO M;\n  DEF_INT(DIR);\n  DIR := 5;\nEND_MACRO;\n", "3:3:",
       {"'DIR' is an editor command", "the variable can never be assigned"}},
      {"CMD_TO_KEY of a command it cannot bind", "$MACRO M;\n  CMD_TO_KEY(<F4>, BEEP, EDIT);\nEND_MACRO;\n", "2:20:",
       {"'BEEP' cannot be bound by CMD_TO_KEY", "MACRO_TO_KEY"}},
      {"missing END_MACRO at the end", "$MACRO M;\n  BEEP;\n", "3:1:",
       {"the source ends inside the macro M", "1:1: note: the macro M begins here"}},
      {"missing END_MACRO before the next macro", "$MACRO M;\n  BEEP;\n$MACRO N;\n  BEEP;\nEND_MACRO;\n", "3:1:",
       {"END_MACRO missing: macro M runs into the next $MACRO", "1:1: note: macro M begins here"}},
      {"a second $MACRO on the line of the first", "$MACRO M;$MACRO N;\nEND_MACRO;\n", "1:10:", {"1 | $MACRO M;$MACRO N;"}},
      {"a tab before the token", "$MACRO M;\n\tFOO;\nEND_MACRO;\n", "2:9:", {"     2 |         FOO;\n       |         ^~~\n"}},
  };
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file("t.src", c.source);
    const Streams plain = run_streams({"t.src"});
    std::filesystem::remove_all("M.MAC");
    const Streams explained = run_streams({"t.src", "--diagnostics=gnu"});
    EXPECT_EQ(explained.out, plain.out);
    EXPECT_EQ(explained.status, plain.status);
    EXPECT_EQ(plain.err, "");
    EXPECT_TRUE(explained.err.starts_with("t.src:" + std::string(c.place) + " error: ")) << explained.err;
    for (const std::string_view word : c.words) EXPECT_NE(explained.err.find(word), std::string::npos) << word << "\n" << explained.err;
    EXPECT_TRUE(explained.err.ends_with("1 error, 0 warnings\n")) << explained.err;
  }
}

// Five broken macros among ten good ones: five errors and their count, the
// console of the plain compile and the same compiled file.
TEST(Diagnostics, EveryMacrosFirstErrorIsReportedAndTheFileIsThatOfThePlainCompile) {
  std::string source;
  for (int i = 0; i < 10; ++i) {
    source += "$MACRO G" + std::to_string(i) + ";\n  BEEP;\nEND_MACRO;\n";
    if (i % 2 == 0) source += "$MACRO B" + std::to_string(i) + ";\n  DEF_INT(N);\n  N := 1\n  BEEP;\nEND_MACRO;\n";
  }
  TempDir dir;
  write_file("t.src", "$MACRO_FILE LIB;\n" + source);
  const Streams plain = run_streams({"t.src"});
  const std::string plain_file = read_file("LIB.MAC");
  std::filesystem::remove("LIB.MAC");
  const Streams explained = run_streams({"t.src", "--diagnostics=gnu"});
  EXPECT_EQ(explained.out, plain.out);
  EXPECT_EQ(explained.status, 2);
  EXPECT_EQ(read_file("LIB.MAC"), plain_file);
  std::size_t errors = 0;
  for (std::size_t at = explained.err.find(": error: "); at != std::string::npos; at = explained.err.find(": error: ", at + 1)) ++errors;
  EXPECT_EQ(errors, 5u) << explained.err;
  EXPECT_TRUE(explained.err.ends_with("5 errors, 0 warnings\n")) << explained.err;
}

// File errors name the path as the host has it and the system's reason.
TEST(Diagnostics, FileErrorsNameThePathAndTheReason) {
  TempDir dir;
  std::filesystem::create_directory("d.src");
  write_file("t.src", "$MACRO M;\nEND_MACRO;\n");
  EXPECT_NE(run_streams({"d.src", "--diagnostics=gnu"}).err.find("d.src:1:1: error: cannot open the source d.src: Is a directory [101]"),
            std::string::npos);
  EXPECT_NE(run_streams({"missing", "--diagnostics=gnu"}).err.find("No such file or directory [101]"), std::string::npos);
  const Streams no_dir = run_streams({"t.src", "-Pnodir/", "--diagnostics=gnu"});
  EXPECT_NE(no_dir.err.find("t.src:2:10: error: cannot write the compiled macro file nodir/M.MAC: No such file or directory [102]"),
            std::string::npos)
      << no_dir.err;
}

// The lines of a source as the compiler counts them: each ends at CR LF, a
// lone CR or a lone LF.
std::vector<std::string> source_lines(std::string_view source) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < source.size(); ++at) {
    if (source[at] != '\r' && source[at] != '\n') {
      line += source[at];
      continue;
    }
    if (source[at] == '\r' && at + 1 < source.size() && source[at + 1] == '\n') ++at;
    lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A long stream of warnings over a source whose lines end every way, some
// longer than the reader takes at once, some ends across the places where
// its reading stops: the line under each warning is the line of its number,
// or the first 65,536 bytes of a longer one.
TEST(Diagnostics, EachWarningShowsTheLineOfItsNumberWhateverEndsTheLines) {
  // What the readers take at once: the compiler's, and the stream's own.
  constexpr std::size_t kChunks[] = {32751, 65519};
  constexpr std::size_t kPartMax = 65536;
  const std::string ends[] = {"\n", "\r\n", "\r"};
  std::mt19937 random(7);
  std::string source;
  std::size_t declared = 0;  // variables never read, each a warning
  const auto add_line = [&](const std::string& text) { source += text + ends[random() % 3]; };
  for (int macro = 0; macro < 400; ++macro) {
    add_line("$MACRO M" + std::to_string(macro) + ";");
    for (int filler = 0; filler < static_cast<int>(random() % 6); ++filler) {
      add_line("  { " + std::string(random() % 300, 'x') + " }");
    }
    // A CR LF or a lone CR whose CR is the last byte a reader takes at once.
    for (const std::size_t chunk : kChunks) {
      const std::size_t to_boundary = chunk - source.size() % chunk;
      if (to_boundary > 10 && to_boundary < 3000) {
        source += "{" + std::string(to_boundary - 3, 'b') + "}" + (macro % 2 == 0 ? "\r\n" : "\r");
      }
    }
    if (macro % 100 == 7) add_line("{" + std::string(70000, 'L') + "}");
    add_line("  DEF_INT(A" + std::to_string(macro) + ");" + std::string(random() % 3, ' '));
    ++declared;
    if (macro % 100 == 9) {
      add_line("{" + std::string(70000, 'W') + "} DEF_INT(LONG);");
      ++declared;
    }
    if (macro % 10 == 3) {
      add_line(std::string(random() % 200, ' ') + "DEF_INT(B, C);");
      declared += 2;
    }
    add_line("END_MACRO;");
  }
  TempDir dir;
  write_file("t.src", source);
  const std::vector<std::string> lines = source_lines(source);
  const Streams run = run_streams({"t.src", "-Wall"});
  std::istringstream stream(run.err);
  std::size_t shown = 0;
  std::size_t unused = 0;
  for (std::string line; std::getline(stream, line);) {
    if (!line.starts_with("t.src:") || line.find(": warning: ") == std::string::npos) continue;
    const std::size_t number = std::stoul(line.substr(6));
    std::string excerpt;
    std::getline(stream, excerpt);
    ASSERT_LE(number, lines.size());
    const std::string gutter = std::string(number < 10000 ? 5 - std::to_string(number).size() : 0, ' ');
    EXPECT_EQ(excerpt, " " + gutter + std::to_string(number) + " | " + lines[number - 1].substr(0, kPartMax)) << line;
    ++shown;
    if (line.ends_with("[-Wunused-variable]")) ++unused;
  }
  EXPECT_EQ(unused, declared);
  EXPECT_TRUE(run.err.ends_with("0 errors, " + std::to_string(shown) + " warnings\n")) << run.err.substr(run.err.size() - 200);
  // In the SARIF log each variable's place has its byte offset in the source.
  const std::string sarif = run_streams({"t.src", "-Wall", "--diagnostics=sarif"}).err;
  const std::regex place(R"re("the variable '(\w+)' is never read"\}, "locations": \[\{"physicalLocation": \{[^}]*\}, "region": \{[^}]*"byteOffset": (\d+), "byteLength": (\d+)\})re");
  std::size_t placed = 0;
  for (auto at = std::sregex_iterator(sarif.begin(), sarif.end(), place); at != std::sregex_iterator(); ++at) {
    EXPECT_EQ(source.substr(std::stoul((*at)[2]), std::stoul((*at)[3])), (*at)[1].str());
    ++placed;
  }
  EXPECT_EQ(placed, unused);
}

// Warnings few and far apart, the second macro's lines after a hundred
// thousand others, each shows its own line.
TEST(Diagnostics, WarningsFarApartShowTheirLines) {
  TempDir dir;
  std::string source = "$MACRO A;\n  DEF_INT(FIRST);\nEND_MACRO;\n";
  for (int i = 0; i < 100000; ++i) source += "{}\n";
  source += "$MACRO B;\n  DEF_INT(SECOND);\nEND_MACRO;\n";
  write_file("t.src", source);
  const std::string err = run_streams({"t.src", "-Wall"}).err;
  EXPECT_NE(err.find("t.src:2:11: warning: the variable 'FIRST' is never read [-Wunused-variable]\n"
                     "     2 |   DEF_INT(FIRST);\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("t.src:100005:11: warning: the variable 'SECOND' is never read [-Wunused-variable]\n"
                     " 100005 |   DEF_INT(SECOND);\n"),
            std::string::npos)
      << err;
}

// A source for a long stream: macros whose names and keys come back, so
// that notes point far back at the first of each, past the places the
// stream's reader can start again from; the lines those notes point at are
// longer than that reader's block, some longer than a part; its lines end
// every way.
std::string source_of_many_reports() {
  std::mt19937 random(11);
  const std::string ends[] = {"\n", "\r\n", "\r"};
  const auto end = [&] { return ends[random() % 3]; };
  std::string source;
  for (int macro = 0; macro < 1500; ++macro) {
    source += "$MACRO M" + std::to_string(macro % 700) + " TO <F" + std::to_string(1 + macro % 10) + ">;";
    if (macro < 700 && macro % 100 < 2) source += " {" + std::string(macro % 2 == 0 ? 70000 : 9000, 'x') + "}";
    source += end() + "  DEF_INT(A, B);" + end();
    if (macro % 5 == 0) source += std::string(random() % 400, ' ') + "DEF_STR(S);" + end();
    source += "END_MACRO;" + end();
  }
  return source;
}

struct StreamRun {
  std::string err;
  std::size_t held = 0;  // the reports a tool was handed after the run, when one asked
};

// The stream of a run on t.src, as the compile goes or with every report
// held to the end for a tool that reads them, from the file or from the
// same text in memory.
StreamRun stream_of(std::vector<std::string> params, bool held, const std::string* in_memory) {
  std::ostringstream out;
  std::ostringstream err;
  RunOptions options;
  options.err = &err;
  StreamRun run;
  if (held) options.on_diagnostics = [&run](const Diagnostics& diag) { run.held = diag.entries.size(); };
  if (in_memory != nullptr) {
    options.source_text = *in_memory;
    options.on_record = [](std::span<const std::uint8_t>) {};
  }
  run_compiler_checked(params, out, std::move(options));
  run.err = err.str();
  return run;
}

// Where two streams part, to be shown rather than both whole: empty when
// they are equal.
std::string parting(const std::string& a, const std::string& b) {
  if (a == b) return {};
  const std::size_t at = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())), b.begin()).first - a.begin());
  const std::size_t from = at < 100 ? 0 : at - 100;
  return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ":\n" + a.substr(from, 300) + "\n---\n" + b.substr(from, 300);
}

// The stream is written as the compile goes, a few hundred reports at a
// time, reading the source a second time alongside: it is byte for byte
// the stream of the same run whose reports are all held to its end and
// written in one pass, from the file as from the text in memory, in every
// form; and each note shows the line it points back at.
TEST(Diagnostics, AStreamWrittenAsTheCompileGoesIsTheStreamOfTheWholeRun) {
  TempDir dir;
  const std::string source = source_of_many_reports();
  write_file("t.src", source);
  const std::vector<std::string> forms[] = {
      {"t.src", "-Wall"},
      {"t.src", "-Wall", "--diagnostics=sarif"},
      {"t.src", "-Wall", "-Werror"},
      {"t.src", "-Wall", "--diagnostics=gnu", "--color=always"},
  };
  for (const std::vector<std::string>& params : forms) {
    SCOPED_TRACE(params.back());
    const StreamRun going = stream_of(params, false, nullptr);
    const StreamRun held = stream_of(params, true, nullptr);
    EXPECT_EQ(parting(going.err, held.err), "");
    EXPECT_EQ(parting(stream_of(params, false, &source).err, going.err), "");
    EXPECT_GT(held.held, 4000u);
    if (params.back() == "-Wall") {
      EXPECT_TRUE(going.err.ends_with("0 errors, " + std::to_string(held.held) + " warnings\n"));
    }
  }
  const std::vector<std::string> lines = source_lines(source);
  std::istringstream stream(stream_of({"t.src", "-Wall"}, false, nullptr).err);
  std::size_t notes = 0;
  for (std::string line; std::getline(stream, line);) {
    if (line.find(": note: ") == std::string::npos) continue;
    const std::size_t number = std::stoul(line.substr(6));
    std::string excerpt;
    std::getline(stream, excerpt);
    ASSERT_LE(number, lines.size());
    EXPECT_EQ(excerpt.substr(excerpt.find(" | ") + 3), lines[number - 1].substr(0, 65536)) << line;
    ++notes;
  }
  EXPECT_GT(notes, 2000u);
}

// The SARIF log names the source as its artifact only once the source is
// known; reports made before it (a wrong -D) have no place, and the log is
// whole either way.
TEST(Diagnostics, TheSarifHeadNamesTheSourceOnlyOnceItIsKnown) {
  TempDir dir;
  write_file("t.src", "$MACRO M;\n  DEF_INT(A);\nEND_MACRO;\n");
  const std::string known = stream_of({"t.src", "-Wall", "--diagnostics=sarif"}, false, nullptr).err;
  const std::string before = stream_of({"-Dxyz", "t.src", "-Wall", "--diagnostics=sarif"}, false, nullptr).err;
  EXPECT_NE(known.find("\"artifacts\": [{\"location\": {\"uri\": \"t.src\"}}]"), std::string::npos) << known;
  EXPECT_NE(known.find("\"locations\": "), std::string::npos) << known;
  EXPECT_EQ(before.find("\"artifacts\""), std::string::npos) << before;
  EXPECT_EQ(before.find("\"locations\""), std::string::npos) << before;
  EXPECT_NE(before.find("\"message\": {\"text\": \"Invalid Debugging PC\"}}\n      ]\n"), std::string::npos) << before;
  for (const std::string& log : {known, before}) {
    EXPECT_TRUE(log.starts_with("{\n")) << log;
    EXPECT_TRUE(log.ends_with("\n      ]\n    }\n  ]\n}\n")) << log;
  }
}

// Colour as a terminal shows it only when asked for: --color=always gives
// the escapes, never and auto (standard error is no terminal here) none.
TEST(Diagnostics, ColourOnlyWhenAskedFor) {
  TempDir dir;
  write_file("t.src", "$MACRO M;\n  FOO;\nEND_MACRO;\n");
  const Streams always = run_streams({"t.src", "--diagnostics=gnu", "--color=always"});
  EXPECT_NE(always.err.find("\x1b[01;31merror:\x1b[m"), std::string::npos) << always.err;
  for (const std::string_view choice : {"--color=never", "--color=auto"}) {
    const Streams plain = run_streams({"t.src", "--diagnostics=gnu", std::string(choice)});
    EXPECT_EQ(plain.err.find('\x1b'), std::string::npos) << choice;
    EXPECT_EQ(plain.out, always.out);
  }
}

// The log a code-scanning service reads: one SARIF document for the run,
// which the published schema accepts, when a python with jsonschema is there.
TEST(Diagnostics, TheSarifLogOfBrokenSourcesValidatesAgainstTheSchema) {
  const char* python = "/usr/bin/python3";
  if (std::system((std::string(python) + " -c 'import jsonschema' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no python3-jsonschema";
  }
  TempDir dir;
  write_file("t.src", "$MACRO_FILE X;\n$MACRO_FILE Y;\n$MACRO M;\n  DEF_INT(N);\n  N := (1 + 2;\nEND_MACRO;\n"
                      "$MACRO B TO <F13>;\nEND_MACRO;\n$MACRO C;\n  WHILE 1 DO\n    N := 'x\\ty';\nEND_MACRO;\n");
  const Streams sarif = run_streams({"t.src", "--diagnostics=sarif"});
  EXPECT_EQ(sarif.out, run_streams({"t.src"}).out);
  write_file("log.sarif", sarif.err);
  const std::string schema = std::string(QUORC_SOURCE_DIR) + "/tests/data/sarif-2.1.0-rtm.5.json";
  const std::string check = std::string(python) + " -c 'import json, sys, jsonschema; "
                            "jsonschema.validate(json.load(open(\"log.sarif\")), json.load(open(sys.argv[1]))); "
                            "log = json.load(open(\"log.sarif\")); print(len(log[\"runs\"][0][\"results\"]))' " + schema +
                            " > count.txt";
  ASSERT_EQ(std::system(check.c_str()), 0) << sarif.err;
  EXPECT_EQ(read_file("count.txt"), "4\n") << sarif.err;
}

}  // namespace
}  // namespace quorc::test
