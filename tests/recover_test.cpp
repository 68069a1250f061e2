// quorc-dis --source end to end: the recovered source of a small macro in
// full, sources whose records must come back byte for byte (the round trip
// itself is checked by every run_quorc), and records no source can give.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "dis/dis.hpp"
#include "dis/recover.hpp"
#include "dis/listing.hpp"
#include "dis/recover_text.hpp"
#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/real.hpp"
#include "lang/sysvars.hpp"
#include "mac/record_stream.hpp"
#include "support/e2e.hpp"
#include "support/run_promises.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

// What one run gave back. The status starts at -1, which is none of the values 0, 1 and 2 that the
// tests expect, so a result that was not filled in fails them.
struct SourceResult {
  int status = -1;
  std::string out;
  std::string err;
};

// quorc-dis --source in-process on a file of these bytes.
SourceResult recover_file(std::string_view bytes) {
  // The name is relative, so callers create a TempDir first. A second call overwrites the first
  // file, and the fixed name is why expected sources say x.mac and expected diagnostics X.MAC.
  write_file("x.mac", bytes);
  std::ostringstream out;
  std::ostringstream err;
  SourceResult result;
  // The arguments hold no program name. Separate streams let a test require an empty error text
  // beside a full source.
  result.status = dis::run_dis(std::vector<std::string>{"--source", "x.mac"}, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// A record keeps no names, so the result differs from the source in fixed ways: S and N come back
// as S1 and I1, by type and slot, and DONE as L0032, by its address in hex. The quote in the
// literal comes back as |39, and the bare letters of KEY_IN as <a><b>.
TEST(Recover, WritesTheSourceOfASmallMacroInFull) {
  TempDir dir;
  write_file("t.src",
             "$MACRO_FILE OUT;\n$MACRO DEMO TO <ALTF1> FROM ALL TRANS PERM;\nDEF_INT(N); DEF_STR(S);\n"
             "S := 'it''s|13'; N := -3;\nWHILE N < 3 DO ++ N; IF N = 0 THEN CR; ELSE GOTO DONE; END; END;\n"
             "DONE: KEY_IN(ab<ENTER>); MESSAGES := N + (2 * N);\nEND_MACRO;\n");
  // The source names its output OUT, so the record to recover is in OUT.MAC. If the compile fails
  // there is nothing to read, hence the ASSERT.
  ASSERT_EQ(run_quorc({"T.SRC"}).status, 0);
  const SourceResult result = recover_file(read_file("OUT.MAC"));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, lines({
                            "$MACRO_FILE x.mac;",
                            "",
                            "$MACRO DEMO TO <ALTF1> FROM ALL TRANS PERM;",
                            "  DEF_STR(S1);",
                            "  DEF_INT(I1);",
                            "  S1 := 'it|39s|13';",
                            "  I1 := -3;",
                            "  WHILE I1 < 3 DO",
                            "    ++ I1;",
                            "    IF I1 = 0 THEN",
                            "      CR;",
                            "    ELSE",
                            "      GOTO L0032;",
                            "    END;",
                            "  END;",
                            "L0032:",
                            "  KEY_IN(<a><b><ENTER>);",
                            "  MESSAGES := I1 + (2 * I1);",
                            "END_MACRO;",
                        }));
}

// END_MACRO stands at the level of $MACRO, after a label at its address.
TEST(Recover, EndMacroStandsAtTheMacrosLevel) {
  TempDir dir;
  // The label's address can be counted: code starts with five bytes before the first statement,
  // GOTO X fills $0005 to $0007 and CR $0008 to $0009, so X is at $000A and comes back as L000A.
  write_file("t.src", "$MACRO_FILE OUT;\n$MACRO M;\nGOTO X;\nCR;\nX: END_MACRO;\n");
  ASSERT_EQ(run_quorc({"T.SRC"}).status, 0);
  const SourceResult result = recover_file(read_file("OUT.MAC"));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\r\n  CR;\r\nL000A:\r\nEND_MACRO;\r\n"), std::string::npos) << result.out;
}

// A real negated by the code (0 - R, or a lone operand times -1) comes back
// as a minus sign, which the real constants' own values decide.
TEST(Recover, WritesANegatedRealWithAMinusSign) {
  TempDir dir;
  // The two statements give both forms: a lone negated operand, and a negated operand inside a
  // product.
  write_file("t.src", "$MACRO_FILE OUT;\n$MACRO M;\nDEF_REAL(R);\nR := -R;\nR := -R * 2.0;\nEND_MACRO;\n");
  ASSERT_EQ(run_quorc({"T.SRC"}).status, 0);
  const SourceResult result = recover_file(read_file("OUT.MAC"));
  // The constant 2.0 comes back as "2.", without the zero. Searching for both lines as one string
  // also fixes their order.
  EXPECT_NE(result.out.find("  R1 := -R1;\r\n  R1 := -R1 * 2.;\r\n"), std::string::npos) << result.out;
}

// Sources of constructs whose recovery needs a choice; each record they
// compile to must come back from its recovered source.
struct RoundTripCase {
  // Names the case in failure messages and, through test_name_of, in the test's own name.
  std::string_view name;
  std::string body;  // the statements of a macro with S, I, R and C declared
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay in the same
// namespace as RoundTripCase.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// Each block holds one jump to the same label behind them all. For a count of 2 the text is IF I =
// 0 THEN GOTO OUT; END; then IF I = 1 THEN GOTO OUT; END; then OUT: CR;
std::string chain_of_ifs(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "IF I = " + std::to_string(i) + " THEN GOTO OUT; END;\n";
  return text + "OUT: CR;";
}

// For a depth of 2 this gives WHILE I DO WHILE I DO ++ I; END; END; so the second loop has to
// write as many ENDs as the first wrote WHILEs.
std::string nested_whiles(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "WHILE I DO ";
  text += "++ I;";
  for (std::size_t i = 0; i < depth; ++i) text += " END;";
  return text;
}

// Holds no state of its own; it only binds the case type to the tests below.
class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, GivesTheSameRecords) {
  TempDir dir;
  // The body goes into M, which has a key, a mode and options in its header and one variable of
  // each type. N and O are empty macros whose keys differ only in the case of the letter. M comes
  // first and no $MACRO_FILE is given, so the output is M.MAC.
  write_file("t.src", "$MACRO M TO <CTRLHOME> FROM DOS_SHELL HIDDEN TRANS2 DUMP;\nDEF_STR(S); DEF_INT(I); DEF_REAL(R); DEF_CHAR(C);\n" +
                          GetParam().body + "\nEND_MACRO;\n$MACRO N TO <a> FROM EDIT; END_MACRO;\n$MACRO O TO <A>; END_MACRO;\n");
  ASSERT_EQ(run_quorc({"T.SRC"}).status, 0);
  // The promise function returns an empty text when the records come back the same, and otherwise
  // a description that the failed comparison prints.
  EXPECT_EQ(broken_round_trip_promise(bytes_of(read_file("M.MAC")), "M.MAC"), "");
}

// The two cases of 251 characters use the longest literal the scanner takes: the quotes are
// doubled in the source, so 502 characters there make 251 of text. The case names are sentences,
// which test_name_of turns into names that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Constructs, RoundTrip,
    ::testing::Values(
        RoundTripCase{"negated operands of every form",
                      "I := -I + (1 - -I) * -(I + 1) - -NOT(I) - -$10 - -(-I); R := -R * -1.5 - -(-R); I := 0 - I;"},
        RoundTripCase{"the extreme integers", "I := 2147483647 + -2147483647 + $80000000 + $FFFF + 65536 + 255 + 256;"},
        RoundTripCase{"tiny, huge and inexact reals",
                      "R := 0.1 + 1.0E38 + 0.0000000000000000000000000000000000001 + 3.14159265358979 + 0.0 + -0.0 + 1.7E38;"},
        RoundTripCase{"strings needing escapes",
                      "S := '''|||1|0A|7|200|13' + '|' + '' + 'x|' + '|Z|9|10'; C := '|255';"},
        RoundTripCase{"a string of 251 quotes", "S := '" + repeated("''", 251) + "';"},
        RoundTripCase{"a string of 251 control bytes", "S := '" + repeated("\x01", 251) + "';"},
        RoundTripCase{"SEG and OFS of every type", "I := SEG(S) + OFS(I) + SEG(R) + OFS(C);"},
        RoundTripCase{"function calls nested in arguments",
                      "S := COPY(STR(LENGTH(S + 'a')), POS('x', S), 2); I := VAL(I, S) + RVAL(R, '1.5'); CRUNCH_TABS(S, I);"},
        RoundTripCase{"commands, system variables and key bindings",
                      "GOTOXY(1, C_ROW); BEEP; RET; CR; CALC_VALUE := R; FILE_NAME := S; MACRO_TO_KEY(<F2>, 'M', EDIT); "
                      "CMD_TO_KEY(I, CR, 0); UNASSIGN_KEY(<SHFTF3>, I + 1); MACRO_TO_KEY(256, S, ALL);"},
        RoundTripCase{"key lists with every kind of key", "KEY_IN(aA1!<)> <SHFT,><CTRL\\><ALTF12><BTN0><PS>|'); KEY_IN();"},
        RoundTripCase{"IF and ELSE in both forms, nested", "IF I THEN IF S = 'a' THEN CR; END ELSE IF R > 1.0 THEN ELSE END; END; ELSE END;"},
        RoundTripCase{"labels at the ends of bodies",
                      "WHILE I DO IF I THEN A: ELSE B: END; C: END; D: GOTO A; GOTO B; GOTO C; GOTO D; CALL E; E:"},
        RoundTripCase{"a loop made of an IF and a GOTO back", "TOP: IF I THEN ++ I; GOTO TOP; END;"},
        RoundTripCase{"an IF whose body jumps out of the enclosing loop", "WHILE I DO IF I THEN GOTO OUT; END; END; OUT:"},
        RoundTripCase{"sixty IFs that jump to one label", chain_of_ifs(60)},
        RoundTripCase{"blocks nested fifty deep", nested_whiles(50)},
        RoundTripCase{"variables named like table entries", "I := TRUE + WHITE; S := CUR_CHAR + DATE;"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& param) { return test_name_of(param.param.name); });

// Records that no source compiles to, each with the place named.
struct FaultCase {
  std::string_view name;
  // In these blocks the first byte counts the string variables and the second the integers. The
  // statements follow AA, so the first one is at $0005, and 05 05 05 00 is END_MACRO with the end
  // of the code.
  std::string code_hex;  // the whole code block
  std::string_view diagnostic;
};

// Declared beside FaultCase for the same lookup as the overload for RoundTripCase.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Unrecoverable : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Unrecoverable, IsRecoveredUpToTheFirstAddressNoSourceExpresses) {
  TempDir dir;
  const SourceResult result = recover_file(record({"A", GetParam().code_hex}));
  // Status 1 means the file was read but a record could not be fully recovered; a file that cannot
  // be opened gives 2.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, lines({GetParam().diagnostic}));
  // A fault does not hold back the source: the macro's header line is still written.
  EXPECT_NE(result.out.find("$MACRO A;\r\n"), std::string::npos) << result.out;
}

// The addresses can be counted in the bytes, and jump targets have their low byte first. In "a
// jump into a statement", 08 09 00 at $0005 jumps to $0009, but E4 01 fills $0008 and $0009, so
// the target is the second byte of a constant. In "a conditional jump backwards", 09 05 00 at
// $0007 points back to $0005.
INSTANTIATE_TEST_SUITE_P(
    Records, Unrecoverable,
    ::testing::Values(
        FaultCase{"an undecodable byte", "00 00 00 00 AA 92 3A FF 05 05 05 00", "X.MAC(A $0007): ERROR: FF decodes as nothing"},
        FaultCase{"a slot of no declared variable", "00 01 00 00 AA CA 02 05 05 05 00",
                  "X.MAC(A $0005): ERROR: slot 2 of no declared integer variable"},
        FaultCase{"a value no statement uses", "00 00 00 00 AA E4 01 05 05 05 00",
                  "X.MAC(A $0005): ERROR: a value that no statement uses"},
        FaultCase{"a jump into a statement", "00 01 00 00 AA 08 09 00 E4 01 02 01 05 05 05 00",
                  "X.MAC(A $0005): ERROR: a jump to $0009, which is no place between statements"},
        FaultCase{"a conditional jump backwards", "00 00 00 00 AA E4 01 09 05 00 05 05 05 00",
                  "X.MAC(A $0007): ERROR: a conditional jump to $0005 out of its block"},
        FaultCase{"an integer in four bytes that fits in one", "00 01 00 00 AA E6 07 00 00 00 02 01 05 05 05 00",
                  "X.MAC(A $0005): ERROR: a four-byte constant of a value the compiler writes shorter"},
        FaultCase{"operands of two types", "00 00 00 00 AA E4 01 E7 00 14 40 05 05 05 00",
                  "X.MAC(A $0009): ERROR: operands of another type than the operator takes"},
        FaultCase{"no END_MACRO at the end", "00 00 00 00 AA 92 3A 00", "X.MAC(A $0007): ERROR: code not ending in END_MACRO"}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return test_name_of(param.param.name); });

// The source of a record that stops short holds the statements before the
// fault, less the blocks it stopped inside; a jump found bad only once the
// whole code is read leaves END_MACRO among the statements.
TEST(Recover, AFaultKeepsTheStatementsBeforeItAndDropsTheBlocksAroundIt) {
  // The body is what stands between the declaration of I1 and the closing END_MACRO that the test
  // adds itself.
  struct Case {
    std::string_view name;
    std::string_view code_hex;
    std::vector<std::string_view> body;
  };
  // CA 02 is at $0013 in the WHILE case: CR at $0005, the condition at $0007, its jump at $0009, a
  // second CR at $000C, the IF condition at $000E and its jump at $0010. The second CR belongs to
  // the unfinished WHILE, so only the first is expected.
  const std::string_view slot_fault = "  { not recovered from $0013: slot 2 of no declared integer variable }";
  for (const Case& c : {
           Case{"inside an IF", "00 01 00 00 AA 92 3A E4 01 09 10 00 CA 02 02 01 05 05 05 00",
                {"  CR;", "  { not recovered from $000C: slot 2 of no declared integer variable }"}},
           Case{"inside an IF inside a WHILE",
                "00 01 00 00 AA 92 3A E4 01 09 1A 00 92 3A E4 01 09 17 00 CA 02 02 01 08 07 00 05 05 05 00",
                {"  CR;", slot_fault}},
           Case{"a GOTO into a statement", "00 01 00 00 AA 08 09 00 E4 01 02 01 05 05 05 00",
                {"  GOTO L0009;", "  I1 := 1;", "  END_MACRO;",
                 "  { not recovered from $0005: a jump to $0009, which is no place between statements }"}},
       }) {
    TempDir dir;
    const SourceResult result = recover_file(record({"A", c.code_hex}));
    EXPECT_EQ(result.status, 1) << c.name;
    // Each record declares one integer variable, so the head is the same for the three cases.
    std::string source = lines({"$MACRO_FILE x.mac;", "", "$MACRO A;", "  DEF_INT(I1);"});
    for (const std::string_view line : c.body) source += lines({line});
    // The closing END_MACRO is written after a fault too. In the GOTO case it therefore appears
    // twice: once indented as a statement that was read, and once here.
    EXPECT_EQ(result.out, source + lines({"END_MACRO;"})) << c.name;
  }
}

TEST(Recover, HeadersAndFilesNoSourceGivesAreReported) {
  TempDir dir;
  // The code itself is that of an empty macro, so only the header values can cause the error,
  // which is reported at the record's own start, $0000.
  const std::string record_a = record({"A", std::string(kEmptyMacroCode), 0x01, 7, 0});
  const SourceResult odd = recover_file(record_a);
  EXPECT_EQ(odd.status, 1);
  EXPECT_EQ(odd.err, lines({"X.MAC($0000): ERROR: flags that no option sets"}));
  // The record of an empty macro A is $1A bytes long, so the added byte starts a second record
  // there, too short for a header.
  EXPECT_EQ(recover_file(empty_macro("A") + "x").err, lines({"X.MAC($001A): ERROR: header cut"}));
  // An empty file has no record to point at, so the message gives no address.
  EXPECT_EQ(recover_file("").err, lines({"X.MAC: ERROR: no record"}));
  EXPECT_EQ(recover_file(empty_macro("a")).status, 1);
  // Both outputs go into one stream, which proves that the message is all that is written. Its
  // text is compared before the two calls with bad arguments use the same stream.
  std::ostringstream out;
  EXPECT_EQ(dis::run_dis(std::vector<std::string>{"--source", "none.mac"}, out, out), 2);
  EXPECT_EQ(out.str(), lines({"NONE.MAC: ERROR 101: File NOT Found"}));
  // Arguments without a file, or with an option that is not known, give the same status 2 as a
  // missing file.
  EXPECT_EQ(dis::run_dis(std::vector<std::string>{"--source"}, out, out), 2);
  EXPECT_EQ(dis::run_dis(std::vector<std::string>{"--source", "x.mac", "-x"}, out, out), 2);
}

// Of several files, each source follows a comment naming its file; the
// status is the worst of them.
TEST(Recover, SeveralFilesEachAfterAComment) {
  TempDir dir;
  write_file("a.mac", empty_macro("A"));
  write_file("b.mac", empty_macro("B"));
  std::ostringstream one;
  // The output for b.mac alone is the reference for the second half of the run on both files. A
  // single file gets no naming comment.
  ASSERT_EQ(dis::run_dis(std::vector<std::string>{"--source", "b.mac"}, one, one), 0);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(dis::run_dis(std::vector<std::string>{"--source", "a.mac", "b.mac"}, out, err), 0);
  EXPECT_TRUE(out.str().starts_with(lines({"{ FILE A.MAC }", "$MACRO_FILE a.mac;"}))) << out.str();
  // The empty first line is the blank line between the two sources.
  EXPECT_TRUE(out.str().ends_with(lines({"", "{ FILE B.MAC }"}) + one.str())) << out.str();
  EXPECT_EQ(err.str(), "");
  std::ostringstream missing;
  // The first file is good, so the 2 comes from the missing one.
  EXPECT_EQ(dis::run_dis(std::vector<std::string>{"--source", "a.mac", "none.mac"}, missing, missing), 2);
  EXPECT_NE(missing.str().find("NONE.MAC: ERROR 101: File NOT Found"), std::string::npos) << missing.str();
}

// A file read in several pieces is recovered as its records are one by
// one, the records across the places where the reading stopped among them;
// a file that breaks after them as far as they go, with the break reported.
TEST(Recover, AFileLongerThanThePiecesReadIsRecoveredAsItsRecordsOneByOne) {
  TempDir dir;
  // Three times the read-ahead makes the reader stop inside the file more than once.
  const std::vector<std::string> records = many_records(3 * mac::kReadAhead);
  const std::string directive = lines({"$MACRO_FILE x.mac;"});
  std::string file;
  std::string macros;
  for (const std::string& record : records) {
    const SourceResult one = recover_file(record);
    ASSERT_EQ(one.status, 0) << one.err;
    // The substr below needs this: it throws if the text is shorter than the directive.
    ASSERT_TRUE(one.out.starts_with(directive)) << one.out.substr(0, 100);
    // The directive appears once per file, so it is cut from each single source and put back once
    // in front of all the macros.
    macros += one.out.substr(directive.size());
    file += record;
  }
  const SourceResult all = recover_file(file);
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.err, "");
  // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing both long sources.
  EXPECT_TRUE(all.out == directive + macros) << "the sources differ";
  // The last record is appended once more without its final byte. It starts where the whole
  // records end, so the error names file.size() as its address.
  const SourceResult cut = recover_file(file + records.back().substr(0, records.back().size() - 1));
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, lines({"X.MAC(" + dis::address_text(file.size()) + "): ERROR: code cut"}));
  // The cut record adds nothing to the source.
  EXPECT_TRUE(cut.out == all.out) << "the sources differ";
}

// The names are operators, words of the language, control bytes and quoted literals, some with
// doubled quotes, blanks or a tab in them.
TEST(Recover, MacroNamesComeBackAsTheScannerReadThem) {
  for (const std::string_view name : {";", "]", "}", "++", "-", "SETU=", "A\x7F\x01", "$MACRO", "TO", "'abc'",
                                      "'A''B'", "''", "''''", "'a b'", "'\t'"}) {
    TempDir dir;
    // The blank after the name keeps it apart from the semicolon that ends the header, which
    // matters most when the name is itself a sign such as ; or ++.
    write_file("t.src", "$MACRO_FILE OUT;\n$MACRO " + std::string(name) + " ; END_MACRO;\n");
    ASSERT_EQ(run_quorc({"T.SRC"}).status, 0) << name;
    EXPECT_EQ(broken_round_trip_promise(bytes_of(read_file("OUT.MAC")), "OUT.MAC"), "") << name;
  }
}

TEST(Recover, MadeUpNamesAreNoNamesOfTheLanguage) {
  for (const TypeCode type : {TypeCode::string, TypeCode::integer, TypeCode::real, TypeCode::character}) {
    // The counter is wider than a byte, since a byte could not pass 255 and the loop would not
    // end.
    for (std::size_t slot = 1; slot <= 255; ++slot) {
      const std::string name = dis::variable_name(type, slot);
      EXPECT_EQ(find_command(name), nullptr) << name;
      EXPECT_EQ(find_function(name), nullptr) << name;
      EXPECT_EQ(find_sysvar(name), nullptr) << name;
    }
  }
}

}  // namespace
}  // namespace quorc::test
