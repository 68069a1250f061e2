// Key names, header options and the key-binding statements.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "parse/keys.hpp"
#include "scan/keys.hpp"
#include "support/e2e.hpp"
#include "support/macro_body.hpp"
#include "support/memory_fixture.hpp"
#include "support/table_data.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

// One spelling of a key in source text and the code it must give; an empty code means that the
// spelling names no key.
struct KeyCase {
  std::string_view text;
  std::optional<std::pair<int, int>> code;  // character byte, scan byte
};

// Each case runs the text through scan_key and look_up_key together. Prefix and key names match in
// either case, but a single letter keeps its own: `<A>` gives character byte 41 and `<a>` gives
// 61, both with scan byte 1E. A combination the key lacks, such as `<CTRL1>`, fails just as an
// unknown name does. `<>>` fails because its name ends at the first '>' and is therefore empty.
TEST(ScanKey, NamesPrefixesAndCombinations) {
  const KeyCase cases[] = {
      {"<F1>", {{0x00, 0x3B}}},         {"<shftf1>", {{0x00, 0x54}}},
      {"<CtrlHome>", {{0x00, 0x77}}},   {"<ALTX>", {{0x00, 0x2D}}},
      {"<A>", {{0x41, 0x1E}}},          {"A", {{0x41, 0x1E}}},
      {"<a>", {{0x61, 0x1E}}},          {"a", {{0x61, 0x1E}}},
      {"<CTRLA>", {{0x01, 0x1E}}},      {"<;>", {{0x3B, 0x27}}},
      {";", {{0x3B, 0x27}}},            {"<<>", {{0x3C, 0x33}}},
      {" ", {{0x20, 0x39}}},            {"<SPACE>", {{0x20, 0x39}}},
      {"<ALTUP>", std::nullopt},        {"<CTRL A>", std::nullopt},
      {"<>", std::nullopt},             {"<SHFT>", std::nullopt},
      {"<>>", std::nullopt},            {"<F12>", {{0x00, 0x86}}},
      {"<SHFTF12>", {{0x00, 0x88}}},    {"<CTRLF12>", {{0x00, 0x8A}}},
      {"<ALTF12>", {{0x00, 0x8C}}},     {"<CTRL1>", std::nullopt},
      {"<CTRL2>", {{0x00, 0x03}}},      {"<CTRL6>", {{0x1E, 0x07}}},
      {"<ENTER>", {{0x0D, 0x1C}}},      {"<CR>", {{0x0D, 0x1C}}},
      {"<GREYENTER>", {{0x0D, 0xE0}}},  {"<SHFTSHFTA>", std::nullopt},
      {"<ABCDEFGHIJKLMNOPQRSTUVWXY>", std::nullopt},
      {"<F1", {{0x00, 0x3B}}},          {"\t", std::nullopt},
      {"<PS>", {{0xFE, 0xFE}}},         {"<SHFTPS>", std::nullopt},
  };
  for (const KeyCase& c : cases) {
    // Behind a marker character, so that a leading blank is not skipped.
    MemoryFixture f("@" + std::string(c.text));
    read_char(f.scan);  // the blank that stands for "line 0"
    read_char(f.scan);  // the marker
    const std::optional<KeyCode> key = look_up_key(scan_key(f.scan));
    if (!c.code) {
      EXPECT_FALSE(key.has_value()) << c.text;
    } else {
      // A fatal check, because the lines after it dereference the optional.
      ASSERT_TRUE(key.has_value()) << c.text;
      EXPECT_EQ(key->character, c.code->first) << c.text;
      EXPECT_EQ(key->scan, c.code->second) << c.text;
    }
  }
}

// A line break closes a bracketed name as '>' would. The single read after the scan must land on
// 'x', which shows that scan_key takes nothing from the following line.
TEST(ScanKey, AnUnclosedBracketEndsWithTheLine) {
  MemoryFixture f("<F1\nx");
  read_char(f.scan);
  EXPECT_TRUE(look_up_key(scan_key(f.scan)).has_value());
  read_char(f.scan);
  EXPECT_EQ(f.scan.current_char, 'x');
}

// KEY_IN compiles to 36, a two-byte end position with the low byte first, a character and scan
// byte for each key, and FF. Blanks that open a continuation line are dropped while blanks inside
// a line are keys, and a ')' that opens a line is a key too. In the binding statements a literal
// key is E5 plus its two bytes, and an integer expression may take its place: `I + 1` becomes 01
// 01 E4 01 14.
TEST(KeyStatements, Examples) {
  expect_body_code({
      {"KEY_IN(ab<ENTER>);", "36 0F 00 61 1E 62 30 0D 1C FF"},
      {"KEY_IN();", "36 09 00 FF"},
      {"MACRO_TO_KEY(<F2>, 'MYMAC', 0);", "E5 00 3C E7 05 4D 59 4D 41 43 E4 00 F2 05"},
      {"CMD_TO_KEY(<F3>, CR, 0);", "E5 00 3D E4 3A E4 00 F2 06"},
      {"UNASSIGN_KEY(<F3>, 0);", "E5 00 3D E4 00 F2 07"},
      {"KEY_IN(a b);", "36 0F 00 61 1E 20 39 62 30 FF"},
      {"KEY_IN(abc\n      def);", "36 15 00 61 1E 62 30 63 2E 64 20 65 12 66 21 FF"},
      {"KEY_IN(A);", "36 0B 00 41 1E FF"},
      {"KEY_IN(a\n));", "36 0D 00 61 1E 29 0B FF"},
      {"KEY_IN (<ESC>) ;", "36 0B 00 1B 01 FF"},
      {"UNASSIGN_KEY(I, ALL);", "01 01 E4 FF F2 07"},
      {"MACRO_TO_KEY(  <a> , S, EDIT);", "E5 61 1E 03 01 E4 00 F2 05"},
      {"CMD_TO_KEY(I + 1, CR, DOS_SHELL);", "01 01 E4 01 14 E4 3A E4 01 F2 06"},
  });
}

TEST(KeyStatements, Errors) {
  expect_body_errors({
      {"KEY_IN(<NOSUCHKEY>);", "T.SRC(3, 7): ERROR 24: Keycode expected"},
      {"KEY_IN <F1>;", "T.SRC(3, 8): ERROR 7: '(' Expected"},
      {"KEY_IN(\ta);", "T.SRC(3, 7): ERROR 24: Keycode expected"},
      {"KEY_IN(a) b", "T.SRC(3, 11): ERROR 4: ';' expected"},
      {"CMD_TO_KEY(<F3>, RET, 0);", "T.SRC(3, 18): ERROR 32: Quorvex command expected"},
      {"CMD_TO_KEY(<F3>, CR 0);", "T.SRC(3, 21): ERROR 8: ',' Expected"},
      {"CMD_TO_KEY(<F3> CR, 0);", "T.SRC(3, 17): ERROR 8: ',' Expected"},
      {"MACRO_TO_KEY(<F2>, 5, 0);", "T.SRC(3, 21): ERROR 15: Type Mismatch or Syntax Error"},
      {"MACRO_TO_KEY(<NOPE>, S, 0);", "T.SRC(3, 13): ERROR 24: Keycode expected"},
      {"UNASSIGN_KEY(<F3>, 0)", "T.SRC(4, 1): ERROR 4: ';' expected"},
      {"UNASSIGN_KEY <F3>, 0);", "T.SRC(3, 14): ERROR 7: '(' Expected"},
      {"UNASSIGN_KEY(S, 0);", "T.SRC(3, 15): ERROR 15: Type Mismatch or Syntax Error"},
  });
}

// The two endings differ in the error they give. An unclosed `<F1` is still a complete key, so the
// end of the file is what fails; after plain `ab` the end is met where another key could stand,
// and that is a keycode error. Both are placed at the '(' in column 7.
TEST(KeyStatements, TheFileEndingInsideAKeyFailsAtTheEndOfTheMacro) {
  TempDir dir;
  write_file("t.src", "$MACRO T;\nKEY_IN(ab<F1");
  EXPECT_EQ(run_quorc({"t"}).out, banner_and({"T.SRC(2, 7): ERROR 100: Premature End of File"}));
  write_file("t.src", "$MACRO T;\nKEY_IN(ab");
  EXPECT_EQ(run_quorc({"t"}).out, banner_and({"T.SRC(2, 7): ERROR 24: Keycode expected"}));
}

// The header text starts with the macro's own name, since the test writes it straight after
// "$MACRO ".
struct HeaderCase {
  std::string_view name;
  std::string_view header;  // between "$MACRO M" and the statements
  std::string expected;     // the record, or the error line
};

// The key is stored as one number with the scan byte high and the character byte low: `<ALTF1>` is
// 00 68 and becomes 0x6800, and `a` is 61 1E and becomes 0x1E61. TRANS sets 0x80 and HIDDEN sets
// 0x40. FROM EDIT stores 0x00, the same as giving no FROM, while FROM ALL stores 0xFF.
TEST(HeaderOptions, KeyModeAndFlagsLandInTheRecord) {
  const std::string_view code = kEmptyMacroCode;
  const HeaderCase cases[] = {
      {"the example", "MYMAC TO <ALTF1> FROM EDIT TRANS;", hex(record({"MYMAC", code, 0x80, 0x00, 0x6800}))},
      {"no options", "M;", hex(record({"M", code}))},
      {"F1", "M TO <F1>;", hex(record({"M", code, 0, 0, 0x3B00}))},
      {"a later TO wins", "M TO <F1> TO\n  a;", hex(record({"M", code, 0, 0, 0x1E61}))},
      {"TO takes the semicolon as its key", "M TO ; TRANS;", hex(record({"M", code, 0x80, 0, 0x273B}))},
      {"a header over several lines", "M\n  TO <CTRLHOME>\n  HIDDEN\n  FROM ALL\n;", hex(record({"M", code, 0x40, 0xFF, 0x7700})) },
  };
  for (const HeaderCase& c : cases) {
    // Declared inside the loop so that each case has its own directory object; all cases but the
    // first expect the same M.MAC.
    TempDir dir;
    write_file("t.src", "$MACRO " + std::string(c.header) + "\nEND_MACRO;\n");
    const RunResult result = run_quorc({"t"});
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.out;
    // The output file is named after the macro, not after t.src.
    const std::string name = c.header.starts_with("MYMAC") ? "MYMAC.MAC" : "M.MAC";
    ASSERT_TRUE(file_exists(name)) << c.name;
    EXPECT_EQ(hex(read_file(name)), c.expected) << c.name;
  }
}

// Column 10 is the word after "M ". `TO<F1>` and `TRANS2X` are not taken as options, so the
// compiler wants the ';' there; a bad key after a proper TO is reported at the TO.
TEST(HeaderOptions, Errors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"M TO<F1>;", "T.SRC(1, 10): ERROR 4: ';' expected"},
      {"M TO <ALTUP>;", "T.SRC(1, 10): ERROR 24: Keycode expected"},
      {"M TO <NOSUCH>;", "T.SRC(1, 10): ERROR 24: Keycode expected"},
      {"M TRANS2X;", "T.SRC(1, 10): ERROR 4: ';' expected"},
  };
  for (const auto& [header, error] : cases) {
    TempDir dir;
    write_file("t.src", "$MACRO " + std::string(header) + "\nEND_MACRO;\n");
    const RunResult result = run_quorc({"t"});
    EXPECT_EQ(result.out, banner_and({error})) << header;
    EXPECT_EQ(result.status, 2) << header;
  }
}

// As in KEY_IN, the unclosed name counts as a key, so the error is the end of the file and not a
// missing keycode.
TEST(HeaderOptions, TheFileEndingInsideTheKeyAfterTo) {
  TempDir dir;
  write_file("t.src", "$MACRO M TO <F1");
  EXPECT_EQ(run_quorc({"t"}).out, banner_and({"T.SRC(1, 10): ERROR 100: Premature End of File"}));
}

// ---- Every key of the table, in every combination it has --------------------

int from_hex(const std::string& text) { return std::stoi(text, nullptr, 16); }

// Turns a name stored as hex pairs back into text: "46 31" gives "F1". The step of 3 relies on two
// digits and one separator for each character.
std::string name_of(const std::string& hex_bytes) {
  std::string name;
  for (std::size_t i = 0; i < hex_bytes.size(); i += 3) name += static_cast<char>(from_hex(hex_bytes.substr(i, 2)));
  return name;
}

TEST(KeyTableRows, EveryKeyInEveryCombinationItHas) {
  // The order must match the code columns 1 to 4 of a data row, because one index selects both the
  // prefix and the column.
  constexpr std::string_view kPrefixes[] = {"", "SHFT", "CTRL", "ALT"};
  std::string list;
  std::string expected;
  int keys = 0;
  for (const DataRow& row : read_table_data("key_table.txt")) {
    const std::string name = name_of(row[0]);
    for (std::size_t combination = 0; combination < 4; ++combination) {
      const std::string& code = row[1 + combination];
      // In the data file 00 00 marks a combination the key does not have.
      if (code == "00 00") continue;
      std::string text;
      if (name == ">") {
        // A bracketed name ends at the first '>', so this key can be written
        // only bare, and only plain.
        if (combination != 0) continue;
        text = ">";
      } else if (combination == 0 && name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        // The table lists letters in upper case, but the plain key is the small letter: `<A>`
        // would give the shifted code, so row A is written `<a>` here.
        text = "<" + std::string(1, static_cast<char>(name[0] - 'A' + 'a')) + ">";
      } else {
        text = "<" + std::string(kPrefixes[combination]) + name + ">";
      }
      // The line breaks between keys add no code, so the expected bytes hold only the key pairs.
      list += text + "\n";
      expected += " " + code;
      ++keys;
    }
  }
  // Keeps the test from passing on an empty or shortened data file.
  EXPECT_GT(keys, 300);
  // The ")" must not begin a line: there it would be the ")" key.
  list.pop_back();
  const BodyResult result = compile_body("KEY_IN(\n" + list + ");", "");
  ASSERT_EQ(result.out, lines({"Output-file = T.MAC"}));
  // The statement takes 3 bytes for 36 and the position, 2 for each key and 1 for FF, and the
  // position counts from a base of 5. With no keys that is 9, as in `KEY_IN()`; with 301 keys it
  // is 611, or 0x263, written 63 02.
  const int end = 5 + 3 + 2 * keys + 1;
  char position[8];
  std::snprintf(position, sizeof position, "%02X %02X", end & 0xFF, end >> 8);
  std::string want = "36 " + std::string(position) + expected + " FF";
  // Makes the comparison independent of the case of hex digits in the data file. The cast is
  // needed because toupper is undefined for negative char values.
  for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(result.code_hex, want);
}

}  // namespace
}  // namespace quorc::test
