// Tokens, their positions, comments and string literals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/byte_source.hpp"
#include "io/line_reader.hpp"
#include "scan/scanner.hpp"
#include "support/e2e.hpp"
#include "support/memory_fixture.hpp"

namespace quorc::test {
namespace {

using Tokens = std::vector<std::string>;

struct TokenCase {
  std::string_view source;
  Tokens tokens;
};

TEST(Scanner, TokenForms) {
  const TokenCase cases[] = {
      {"x := 5;", {"X", ":=", "5", ";"}},
      {"x:=5;", {"X:=5", ";"}},
      {"a <= b", {"A", "<=", "B"}},
      {"a<=b", {"A<=B"}},
      {"a = b", {"A", "=", "B"}},
      {"a=b", {"A=B"}},
      {"==", {"=", "="}},
      {"i++;", {"I", "++", ";"}},
      {"+++", {"++", "+"}},
      {"+-", {"+", "-"}},
      {"-5", {"-", "5"}},
      {"a-b", {"A", "-", "B"}},
      {"$ff", {"$FF"}},
      {"1.5", {"1.5"}},
      {"1.5e+3", {"1.5E", "+", "3"}},
      {"'it''s'", {"'it's'"}},
      {"'a''b'", {"'a'b'"}},
      {"''", {"''"}},
      {"''''", {"'''"}},
      {"'Mixed Case' word", {"'Mixed Case'", "WORD"}},
      {"start: goto start;", {"START:", "GOTO", "START", ";"}},
      {"{ a { b } 'x}' c } d", {"D"}},
      {"{ { } } e", {"E"}},
      {"{ it's } g", {"G"}},
      {"} x", {"}", "X"}},
      {"(a,b)[c]*d/e", {"(", "A", ",", "B", ")", "[", "C", "]", "*", "D", "/", "E"}},
      {"<F1> %x! \x80\xff", {"<F1>", "%X!", "\x80\xff"}},
      {"a\n\n \t\nb", {"A", "B"}},
      {"a\tb", {"A", "B"}},
      {"'a\n    b'", {"'a b'"}},
      {"\f", {"\f"}},
  };
  for (const TokenCase& c : cases) {
    MemoryFixture f(c.source);
    EXPECT_EQ(f.tokens(), c.tokens) << c.source;
    EXPECT_FALSE(f.diag.error_reported) << c.source;
  }
}

// The parser goes by the kind the scanner tells, never by the characters.
TEST(Scanner, EveryTokenHasItsKind) {
  const std::pair<std::string_view, TokenKind> cases[] = {
      {"name", TokenKind::word},       {"<=", TokenKind::word},         {"x:=5", TokenKind::word},
      {"$macro", TokenKind::word},     {"$g", TokenKind::word},         {"start:", TokenKind::label},
      {"%%1:", TokenKind::label},      {"12", TokenKind::number},       {"1.5e", TokenKind::number},
      {"$ff", TokenKind::hex_number},  {"$", TokenKind::hex_number},    {"'it''s'", TokenKind::string},
      {"'open", TokenKind::string},    {";", TokenKind::punctuation},   {"++", TokenKind::punctuation},
      {"{ c } (", TokenKind::punctuation}, {"", TokenKind::end},        {std::string_view("\0x", 2), TokenKind::end},
  };
  for (const auto& [source, kind] : cases) {
    MemoryFixture f(source);
    next_token(f.scan);
    EXPECT_EQ(token_kind(f.scan), kind) << source;
  }
}

// A word is taken whole, upper-cased, whatever its length and wherever it
// ends: on every character that ends a word, on a line end, at the end of
// the source, past 16 characters (where the scanner takes them in blocks of
// that many, with more of the line behind), with control characters, quotes
// and bytes above 127 inside.
TEST(Scanner, AWordIsTakenWholeWhateverItsLengthAndBytes) {
  const std::string pool = std::string("aZ9.:=<>$_q'\"\x80\xff\f\x01\x1f!") + "%mY";
  const std::string enders[] = {" ", "\t", "\r\n", "(", ")", "*", "+", ",", "-", "/", ";", "[", "]", "}"};
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string word;
    for (std::size_t i = 0; i < length; ++i) word += pool[(i * 7 + length) % pool.size()];
    // A quote, "$" or "=" would begin a string, a hexadecimal number or a token of its own.
    if (std::string_view("'$=").find(word.front()) != std::string_view::npos) word.front() = 'w';
    std::string upper = word;
    for (char& c : upper) c = upcase_char(c);
    for (const std::string& ender : enders) {
      Tokens expected = {upper};
      if (ender.find_first_not_of(" \t\r\n") == 0) expected.push_back(ender);
      expected.push_back("Z");
      MemoryFixture f(word + ender + "z" + std::string(20, ' '));
      EXPECT_EQ(f.tokens(), expected) << length << " " << word << " then " << ender;
    }
    MemoryFixture alone(word);
    EXPECT_EQ(alone.tokens(), Tokens{upper}) << word;
  }
}

TEST(Scanner, TokenPositions) {
  MemoryFixture f("ab  cd\n\t\tx(y\n\n   'lit' z");
  const std::pair<std::uint16_t, std::uint16_t> expected[] = {{1, 1}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {4, 4}, {4, 10}};
  for (const auto& [line, column] : expected) {
    next_token(f.scan);
    EXPECT_EQ(f.diag.position.line, line) << f.scan.token;
    EXPECT_EQ(f.diag.position.column, column) << f.scan.token;
  }
}

TEST(Scanner, EndOfFileIsLineCountPlusOneColumnOne) {
  MemoryFixture f("a\nb\n");
  EXPECT_EQ(f.tokens(), (Tokens{"A", "B"}));
  next_token(f.scan);
  resume(f.scan);
  f.scan.eof_is_error = true;
  EXPECT_THROW(next_token(f.scan), CompileError);
  EXPECT_EQ(f.out.str(), lines({"S.SRC(3, 1): ERROR 100: Premature End of File"}));
}

TEST(Scanner, AWordEndedByTheEndOfFileIsStillDelivered) {
  MemoryFixture f("last");
  next_token(f.scan);
  EXPECT_EQ(f.scan.token, "LAST");
  EXPECT_TRUE(f.scan.ways.stopped);
  next_token(f.scan);  // a stopped scanner leaves the token in place
  EXPECT_EQ(f.scan.token, "LAST");
}

TEST(Scanner, ALongWordIsOneTokenOfItsFirst255Characters) {
  const std::string word(300, 'w');
  MemoryFixture f(std::string(100, ' ') + word + " next");
  EXPECT_EQ(f.tokens(), (Tokens{std::string(255, 'W'), "NEXT"}));
}

TEST(Scanner, PositionsPastSixteenBitsDoNotWrap) {
  // 70,000 lines, then a token at column 70,001 of the last one.
  MemoryFixture f(std::string(70000, '\n') + std::string(70000, ' ') + "far");
  EXPECT_EQ(f.tokens(), (Tokens{"FAR"}));
  EXPECT_EQ(f.diag.position.line, 70001u);
  EXPECT_EQ(f.diag.position.column, 70001u);
}

TEST(Scanner, StringLiteralLimit) {
  {
    MemoryFixture f("'" + std::string(251, 'a') + "' x");
    EXPECT_EQ(f.tokens(), (Tokens{"'" + std::string(251, 'a') + "'", "X"}));
  }
  {
    MemoryFixture f("  '" + std::string(252, 'a') + "'");
    f.tokens();
    EXPECT_EQ(f.out.str(), lines({"S.SRC(1, 3): ERROR 31: String Constant to long"}));
  }
}

TEST(Scanner, OpenLiteralAtEndOfFileEndsWithNul) {
  MemoryFixture f("'abc");
  next_token(f.scan);
  EXPECT_EQ(f.scan.token, std::string("'abc\0", 5));
}

TEST(Scanner, NulInsideALineGivesAnEmptyTokenWithoutStopping) {
  MemoryFixture f(std::string("ab\0cd", 5));
  next_token(f.scan);
  EXPECT_EQ(f.scan.token, "AB");
  next_token(f.scan);
  EXPECT_EQ(f.scan.token, "");
  EXPECT_FALSE(f.scan.ways.stopped);
  next_token(f.scan);
  EXPECT_EQ(f.scan.token, "CD");
}

TEST(Scanner, UnclosedCommentIsPrematureEnd) {
  MemoryFixture f("x { { }\n");
  EXPECT_EQ(f.tokens(), Tokens{"X"});
  EXPECT_EQ(f.out.str(), lines({"S.SRC(2, 1): ERROR 100: Premature End of File"}));
}

TEST(Scanner, ReadCharTurnsLineEndsIntoOneBlank) {
  MemoryFixture f("ab\n  c");
  std::string seen;
  std::vector<bool> new_line;
  for (int i = 0; i < 6; ++i) {
    read_char(f.scan);
    seen += f.scan.current_char;
    new_line.push_back(f.scan.new_line_flag);
  }
  // The first read asks for line 1 and delivers the blank of "line 0".
  EXPECT_EQ(seen, std::string(" ab c\0", 6));
  EXPECT_EQ(new_line, (std::vector<bool>{true, false, false, true, false, true}));
  unread_char(f.scan);
  unread_char(f.scan);
  read_char(f.scan);
  EXPECT_EQ(f.scan.current_char, '\0');
}

// Every token of `source` with its place and length, as next_token gives
// them with lines in parts of at most `part` bytes and a block of `block`
// bytes (0: as a run has them), or the error that ended the scan.
std::vector<std::string> scanned_with(const std::string& source, std::size_t part, std::size_t block) {
  MemoryFixture f(source);
  if (block != 0) {
    f.block.assign(block, 0);
    start_scanning(f.scan, io::memory_bytes(f.text), f.block);
  }
  if (part != 0) f.scan.reader.part_max = part;
  std::vector<std::string> seen;
  try {
    for (int guard = 0; guard < 1000; ++guard) {
      next_token(f.scan);
      seen.push_back(std::string(f.scan.token) + "@" + std::to_string(f.diag.position.line) + ":" +
                     std::to_string(f.diag.position.column) + "/" + std::to_string(f.diag.token_length));
      if (f.scan.ways.stopped) break;
    }
  } catch (const CompileError&) {
    seen.push_back("error " + f.out.str());
  }
  return seen;
}

// A line longer than a part comes in parts, and nothing shows it: every
// token, its kind and its place are those of the line read whole, for parts
// of any size, across words, strings, keys, comments and the line ends.
TEST(Scanner, ALineInPartsGivesTheTokensOfTheWholeLine) {
  const std::string word(40, 'w');
  const std::vector<std::string> sources = {
      "alpha beta " + word + " gamma:=1 'a string'' long' $ff <= { comment { nested } } x",
      "  " + word + word + "\r\n" + word + "\tq\r" + "'it''s' " + word + "\n++ -- ;",
      "last " + word + "\x1a",
      "a\x1a\x1a",
      "x " + std::string(30, '\x1a') + "\n",
      "open 'string that " + word + " runs on\r\nto the next line' end",
      "  " + std::string(3, ' ') + "{ a comment never closed " + word,
  };
  for (const std::string& source : sources) {
    const std::vector<std::string> whole = scanned_with(source, 0, 0);
    for (std::size_t part = 2; part <= 9; ++part) EXPECT_EQ(scanned_with(source, part, 0), whole) << part << ": " << source;
  }
}

// The lines that lie whole in the reader's block are scanned where they lie,
// the line ends crossed by the scanner; the others are collected. Where the
// block ends (in a word, between the CR and the LF of a line end, on a blank
// line, just past a line end) shows in nothing: every token, its kind and
// its place are those of the source read through a large block.
TEST(Scanner, WhereTheBlockEndsShowsInNoToken) {
  const std::vector<std::string> sources = {
      "alpha beta\r\ngamma\rdelta\n\r\n\n  eps := 'a\r\nb' ;\r\n",
      "a\r\r\nb\n\rc\r\n\r\nd\r",
      "$MACRO X TO <F1>;\r\n  KEY_IN(<ENTER>, <HOME>) ;\r\n  N := N ++ 1 -- 2;\r\nEND_MACRO;\r\n",
      "\t\tx\t\ty\r\n{ c\r\n { d } }\r\nz\r\n" + std::string(50, 'q') + "\r\nlast",
      std::string("nul\0inside\r\nand ", 16) + "on\x1a\r\n\x1a",
  };
  for (const std::string& source : sources) {
    const std::vector<std::string> whole = scanned_with(source, 0, 0);
    for (std::size_t data = 1; data <= 24; ++data) {
      EXPECT_EQ(scanned_with(source, 0, io::kBufferedHeaderSize + data), whole) << data << ": " << source;
    }
  }
}

}  // namespace
}  // namespace quorc::test
