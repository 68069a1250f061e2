// Compiling in pieces on worker threads says and writes exactly what
// compiling in one pass does: the same console lines, exit status and
// compiled files, wherever the cuts fall. Every end-to-end run also keeps
// this promise with the records handed out; these cases write real files
// and put the cuts where they are hardest to get right.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run_compiler.hpp"
#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

// What a run said, and the files it left beside the source.
struct Seen {
  int status = 0;
  std::string out;
  std::map<std::string, std::string> files;
  int reads = 0;
};

// Compiles `source` as T.SRC in a fresh directory with the plan and hook given.
Seen compile_in_dir(const std::string& source, PiecePlan plan, MemoryPool memory = {},
                    std::function<io::Status(int read)> on_read = {}) {
  TempDir dir;
  write_file("T.SRC", source);
  Seen seen;
  RunOptions options;
  options.pieces = plan;
  options.memory = memory;
  options.file_hook.before = [&seen, &on_read](io::FileOp op, std::string_view) {
    if (op != io::FileOp::read) return io::kOk;
    ++seen.reads;
    return on_read ? on_read(seen.reads) : io::kOk;
  };
  std::ostringstream out;
  const std::vector<std::string> params = {"T.SRC"};
  seen.status = run_compiler(params, out, std::move(options));
  seen.out = out.str();
  for (const std::string& name : entries(dir.path)) {
    if (name != "T.SRC") seen.files[name] = read_file(name);
  }
  return seen;
}

// A macro of a few statements; `n` makes each one different.
std::string macro(int n, std::string_view line_end = "\r\n") {
  const std::string number = std::to_string(n);
  std::string text = "$MACRO M" + number + ";";
  for (const std::string_view line : {"  DEF_INT(I);", "  I := ", "  WHILE I > 0 DO I := I - 1; END;", "END_MACRO;"}) {
    text += line_end;
    text += line;
    if (line == "  I := ") text += number + ";";
  }
  return text + std::string(line_end);
}

// `count` macros from `first` on.
std::string macros(int first, int count, std::string_view line_end = "\r\n") {
  std::string text;
  for (int n = first; n < first + count; ++n) text += macro(n, line_end);
  return text;
}

constexpr PiecePlan kEveryMacroLine{.piece_bytes = 1, .workers = 3};

struct PieceCase {
  std::string name;
  std::string source;
};

void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class Pieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(Pieces, SayAndWriteWhatOnePassDoes) {
  const Seen whole = compile_in_dir(GetParam().source, {});
  for (const PiecePlan plan : {kEveryMacroLine, PiecePlan{.piece_bytes = 100, .workers = 2}}) {
    const Seen pieces = compile_in_dir(GetParam().source, plan);
    EXPECT_EQ(pieces.out, whole.out) << "pieces of " << plan.piece_bytes;
    EXPECT_EQ(pieces.status, whole.status);
    EXPECT_EQ(pieces.files, whole.files);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, Pieces,
    ::testing::Values(
        PieceCase{"macros with comments between", "$MACRO_FILE OUT\r\n" + macros(1, 3) + "{ a note }\r\n" + macros(4, 3) +
                                                      "{ two\r\n  lines }\r\n" + macros(7, 3)},
        PieceCase{"a repeated macro file name warned of in a later piece",
                  "$MACRO_FILE ONE\r\n" + macros(1, 4) + "$MACRO_FILE TWO\r\n" + macros(5, 3)},
        PieceCase{"the macro file named by the token after a cut", macros(1, 2) + "$MACRO_FILE\r\n" + macros(3, 3)},
        PieceCase{"an error in a later piece, after records", macros(1, 5) + "$MACRO BAD;\r\n  I := ;\r\nEND_MACRO;\r\n" +
                                                              macros(6, 3)},
        PieceCase{"an error at the top level of a later piece", macros(1, 5) + "STRAY;\r\n" + macros(6, 2)},
        PieceCase{"a macro commented out, the cut inside the comment",
                  macros(1, 3) + "{\r\n" + macros(50, 1) + "}\r\n" + macros(4, 3)},
        PieceCase{"a comment over more macro lines than a piece reads on into",
                  macros(1, 3) + "{ old ones:\r\n" + macros(50, 8) + "}\r\n" + macros(4, 4)},
        PieceCase{"a comment left open over later macros", macros(1, 3) + "{\r\n" + macros(4, 6)},
        PieceCase{"lines that end in a lone CR", macros(1, 6, "\r")},
        PieceCase{"lines that end in LF", macros(1, 6, "\n")},
        PieceCase{"macro lines in lower case after blanks", macros(1, 2) + "$macro low;\r\nEND_MACRO;\r\n  $MACRO B;END_MACRO;\r\n" + macros(3, 2)},
        PieceCase{"no line end after the last macro", macros(1, 3) + "$MACRO LAST;END_MACRO;"},
        PieceCase{"a Ctrl-Z after the last line", macros(1, 4) + "\x1a"},
        PieceCase{"the end of the file inside a macro of a later piece", macros(1, 4) + "$MACRO OPEN;\r\n  DEF_INT(I);\r\n"},
        PieceCase{"a macro line that is none: a longer word", macros(1, 2) + "$MACROS;\r\n" + macros(3, 2)},
        PieceCase{"empty lines and form feeds between macros", macros(1, 2) + "\r\n\r\n\x0c\r\n;;\r\n" + macros(3, 3)}),
    [](const ::testing::TestParamInfo<PieceCase>& param) { return test_name_of(param.param.name); });

// A small memory budget gives the reader a small buffer: many reads. The
// pieces are read with the same reads, so a read that fails fails at the
// same place in the source, and one that does not is counted the same.
TEST(PieceReads, AreTheReadsOfOnePass) {
  const std::string source = "$MACRO_FILE OUT\r\n" + macros(1, 200);
  const MemoryPool small{30'000};
  const Seen whole = compile_in_dir(source, {}, small);
  ASSERT_GT(whole.reads, 4) << "the buffer must be small enough for several reads";
  const Seen pieces = compile_in_dir(source, kEveryMacroLine, small);
  EXPECT_EQ(pieces.reads, whole.reads);
  EXPECT_EQ(pieces.files, whole.files);
  for (const int failing : {1, 2, whole.reads / 2, whole.reads}) {
    const auto fail_there = [failing](int read) { return read == failing ? io::Status{5} : io::kOk; };
    const Seen whole_failed = compile_in_dir(source, {}, small, fail_there);
    const Seen pieces_failed = compile_in_dir(source, kEveryMacroLine, small, fail_there);
    EXPECT_EQ(pieces_failed.out, whole_failed.out) << "read " << failing << " failing";
    EXPECT_EQ(pieces_failed.status, 2);
    EXPECT_EQ(pieces_failed.files, whole_failed.files);
  }
}

// A source of the size that is compiled in pieces without being asked to.
TEST(PieceReads, ALargeSourceIsCutWithoutAPlan) {
  std::string source = "$MACRO_FILE BIG\r\n";
  for (int n = 0; source.size() < 3'000'000; ++n) source += macro(n);
  source += "$MACRO BAD;\r\n  I := ;\r\nEND_MACRO;\r\n";
  const Seen pieces = compile_in_dir(source, {});
  const Seen whole = compile_in_dir(source, {.one_pass = true});
  EXPECT_EQ(pieces.out, whole.out);
  EXPECT_NE(pieces.out.find("T.SRC("), std::string::npos) << pieces.out;
  EXPECT_EQ(pieces.files, whole.files);
}

}  // namespace
}  // namespace quorc::test
