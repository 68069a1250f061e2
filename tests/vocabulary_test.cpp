// Functions, named constants, editor commands and system variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/sysvars.hpp"
#include "lang/tokens.hpp"
#include "mac/record.hpp"
#include "parse/fixed_names.hpp"
#include "support/e2e.hpp"
#include "support/macro_body.hpp"
#include "support/near_names.hpp"
#include "support/table_data.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

TEST(Functions, Examples) {
  expect_body_code({
      {"S := STR(I);", "01 01 F3 4E 04 01"},
      {"S := COPY(S, 2, 3);", "03 01 E4 02 E4 03 F3 58 04 01"},
      {"S := STR(LENGTH(S));", "03 01 F3 3F F3 4E 04 01"},
      {"I := VAL(I, S);", "E4 01 03 01 F3 53 02 01"},
      {"I := RVAL(R, '1.5');", "E4 01 E7 03 31 2E 35 F3 2C 02 01"},
      {"R := REAL_I(I);", "01 01 24 1E 01"},
      {"I := INT_R(R);", "1D 01 23 02 01"},
      {"I := NOT(I = 0);", "01 01 E4 00 0F 41 02 01"},
      {"S := CUR_CHAR;", "F0 0C 04 01"},
      {"I := KEY1;", "5F 02 01"},
      {"I := TRUE;", "E4 01 02 01"},
      {"I := ALL;", "E4 FF 02 01"},
      {"I := GLOBAL_INT('X');", "E7 01 58 1B 02 01"},
      {"S := GLOBAL_STR('X');", "E7 01 58 F3 19 04 01"},
      {"I := WHITE + LIGHTMAGENTA;", "E4 0F E4 0D 14 02 01"},
      {"I := BLUE + 16;", "E4 01 E4 10 14 02 01"},
      {"S := COPY(S, (I + 1) * 2, POS('a', S));",
       "03 01 01 01 E4 01 14 E4 02 16 E7 01 61 03 01 F3 5B F3 58 04 01"},
  });
}

// The column is that of the token where parsing stopped. A value argument is a whole expression,
// so a missing comma after it shows as error 33, as in POS('a') at the closing parenthesis. A
// variable argument is a bare name, after which the comma itself is demanded: VAL(I + 1, S) gives
// error 2 at the plus sign. A wrong type is reported after an expression but on the name of a
// variable argument.
TEST(Functions, Errors) {
  expect_body_errors({
      {"S := CUR_CHAR();", "T.SRC(3, 14): ERROR 33: Operator expected"},
      {"I := TRUE(1);", "T.SRC(3, 10): ERROR 33: Operator expected"},
      {"S := STR I;", "T.SRC(3, 10): ERROR 7: '(' Expected"},
      {"S := STR(I, 1);", "T.SRC(3, 11): ERROR 33: Operator expected"},
      {"I := POS('a');", "T.SRC(3, 13): ERROR 33: Operator expected"},
      {"I := VAL(5, S);", "T.SRC(3, 10): ERROR 13: Variable expected"},
      {"I := VAL(R, S);", "T.SRC(3, 10): ERROR 15: Type Mismatch or Syntax Error"},
      {"I := VAL(I + 1, S);", "T.SRC(3, 12): ERROR 2: \",\" Expected"},
      {"I := VAL(S, S);", "T.SRC(3, 10): ERROR 15: Type Mismatch or Syntax Error"},
      {"I := VAL(I, S;", "T.SRC(3, 14): ERROR 33: Operator expected"},
      {"I := LENGTH(I);", "T.SRC(3, 14): ERROR 15: Type Mismatch or Syntax Error"},
      {"S := STR_X(I);", "T.SRC(3, 6): ERROR 1: Syntax Error:  'STR_X'"},
      {"S := ST;", "T.SRC(3, 6): ERROR 1: Syntax Error:  'ST'"},
      {"I := VAL(INSERT_MODE, S);", "T.SRC(3, 10): ERROR 13: Variable expected"},
      {"I := SEG(INSERT_MODE);", "T.SRC(3, 10): ERROR 13: Variable expected"},
  });
}

// TRUE is the second integer declared, so it is read as 01 02; the constant would have given E4
// 01.
TEST(Functions, ADeclaredVariableHidesAConstant) {
  const BodyResult result = compile_body("I := TRUE;", "DEF_INT(I, TRUE);");
  EXPECT_EQ(result.code_hex, "01 02 02 01");
}

TEST(Commands, Examples) {
  expect_body_code({
      {"CR;", "92 3A"},
      {"RET;", "07"},
      {"BEEP;", "F6 51"},
      {"GOTO_LINE(10);", "E4 0A F0 04"},
      {"GOTOXY(1, 2);", "E4 01 E4 02 F6 49"},
      {"CRUNCH_TABS(S, I);", "E4 01 E4 01 F0 69"},
  });
}

TEST(Commands, Errors) {
  expect_body_errors({
      {"RET();", "T.SRC(3, 4): ERROR 4: ';' expected"},
      {"CR(1);", "T.SRC(3, 3): ERROR 4: ';' expected"},
      {"GOTO_LINE('x');", "T.SRC(3, 14): ERROR 15: Type Mismatch or Syntax Error"},
      {"TABS_TO_SPACES(5);", "T.SRC(3, 16): ERROR 13: Variable expected"},
      {"GOTOXY(1);", "T.SRC(3, 9): ERROR 33: Operator expected"},
      {"GOTO_LINE(1, 2);", "T.SRC(3, 12): ERROR 33: Operator expected"},
      {"GOTO_LINE 1;", "T.SRC(3, 11): ERROR 7: '(' Expected"},
      {"CRUNCH_TABS(S I);", "T.SRC(3, 15): ERROR 2: \",\" Expected"},
      {"BEEP", "T.SRC(4, 1): ERROR 4: ';' expected"},
      {"DEL;", "T.SRC(3, 1): ERROR 1: Syntax Error:  'DEL'"},
  });
}

// At the start of a statement the command wins, so := meets the demand for a semicolon. Inside an
// expression the variable wins and is read as 01 02.
TEST(Commands, ACommandShadowsAVariableOfTheSameName) {
  expect_body_errors({{"CR := 5;", "T.SRC(3, 4): ERROR 4: ';' expected"}}, "DEF_INT(CR);");
  const BodyResult read = compile_body("I := CR;", "DEF_INT(I, CR);");
  EXPECT_EQ(read.code_hex, "01 02 02 01");
}

// Reading and assigning have codes of their own: RIGHT_MARGIN + 1 reads with F0 56, adds with 14
// after E4 01, and the result is stored with F0 57.
TEST(SystemVariables, Examples) {
  expect_body_code({
      {"INSERT_MODE := 1;", "E4 01 78"},
      {"FILE_NAME := 'X';", "E7 01 58 F0 3D"},
      {"CALC_VALUE := 1.5;", "1D 00 81 00 00 00 00 40 D1"},
      {"TEXT_COLOR := WHITE;", "E4 0F F6 D9"},
      {"RIGHT_MARGIN := RIGHT_MARGIN + 1;", "F0 56 E4 01 14 F0 57"},
      {"I := ERROR_LEVEL;", "40 02 01"},
      {"IF INSERT_MODE THEN END;", "44 09 09 00"},
      {"I := R_SI; I := R_DI;", "F2 50 02 01 F2 50 02 01"},
      {"R_SI := 0; R_DI := 0;", "E4 00 F2 4B E4 00 F2 51"},
      {"I := MAX_UNDO; MAX_UNDO := I;", "F2 33 02 01 01 01 F2 32"},
  });
}

// An integer is not widened for a real system variable: CALC_VALUE := 1 is a mismatch, reported at
// the semicolon once the expression is complete. INSERT shows that the beginning of a longer name
// is not accepted for it.
TEST(SystemVariables, Errors) {
  expect_body_errors({
      {"INSERT_MODE;", "T.SRC(3, 12): ERROR 1: Syntax Error:  ';'"},
      {"INSERT_MODE = 1;", "T.SRC(3, 13): ERROR 1: Syntax Error:  '='"},
      {"CALC_VALUE := 1;", "T.SRC(3, 16): ERROR 15: Type Mismatch or Syntax Error"},
      {"INSERT_MODE := 'x';", "T.SRC(3, 19): ERROR 15: Type Mismatch or Syntax Error"},
      {"FILE_NAME := 1;", "T.SRC(3, 15): ERROR 15: Type Mismatch or Syntax Error"},
      {"INSERT := 1;", "T.SRC(3, 1): ERROR 1: Syntax Error:  'INSERT'"},
  });
}

// The 01 01 reads the declared variable; the closing 78 is the same store that INSERT_MODE := 1
// gives.
TEST(SystemVariables, AVariableOfTheSameNameIsReadButTheSystemVariableAssigned) {
  const BodyResult result = compile_body("INSERT_MODE := INSERT_MODE;", "DEF_INT(INSERT_MODE);");
  EXPECT_EQ(result.code_hex, "01 01 78");
}

// ---- The fixed names looked up once ---------------------------------------

// For every name of the tables and every near miss, the one index of the
// fixed names holds what each table's own lookup finds; a statement keyword
// is in it as a keyword and nothing else is.
TEST(FixedNames, TheOneLookupFindsWhatEachTableFinds) {
  std::vector<std::string> names = names_and_near_misses(kCommandTable);
  for (const FunctionRow& row : kFunctionTable) add_name_and_near_misses(names, row.name);
  for (const SysVarRow& row : kSysVarTable) add_name_and_near_misses(names, row.name);
  // The semicolon and the two words for increment and decrement are not among statement_words but
  // are indexed as keywords too, so they join the list by hand.
  std::vector<std::string> keywords = {";", std::string(keyword::increment), std::string(keyword::decrement)};
  keywords.insert(keywords.end(), keyword::statement_words.begin(), keyword::statement_words.end());
  for (const std::string& word : keywords) add_name_and_near_misses(names, word);
  // Misses are compared as well as hits: where a table's own lookup finds nothing, the index must
  // find nothing either.
  for (const std::string& name : names) {
    const FixedName& fixed = find_fixed_name(name_key(name));
    EXPECT_EQ(command_of(fixed), find_command(name)) << name;
    EXPECT_EQ(sysvar_of(fixed), find_sysvar(name)) << name;
    EXPECT_EQ(function_of(fixed), find_function(name)) << name;
    // A near miss of one name can be another real keyword, so membership is looked up and not
    // assumed from how the name was made.
    const bool is_keyword = std::find(keywords.begin(), keywords.end(), name) != keywords.end();
    EXPECT_EQ(fixed.rows[fixed_names::keyword] != kNoRow, is_keyword) << name;
  }
}

// ---- Every row of every table, in one source --------------------------------

struct Expected {
  std::string what;       // the table row, for messages
  std::string statement;
  std::string code;       // the statement's code, hex
};

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  // A lone "-" in the data files stands for an empty list, as does an empty field; without this it
  // would become an argument.
  if (text.empty() || text == "-") return parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// A declared variable of each type: its name, its read code, its store code.
struct Operand {
  std::string_view name;
  std::string_view read;
  std::string_view store;
};

// Any other type code falls through to the integer I, so a new type in the data files needs a case
// here. The views refer to string literals and stay valid after the return.
Operand variable_of_type(const std::string& type) {
  if (type == "1") return {"S", "03 01", "04 01"};
  if (type == "5") return {"R", "1D 01", "1E 01"};
  return {"I", "01 01", "02 01"};
}

// An argument of an ArgType: the source text and its code.
std::pair<std::string, std::string> argument_for(const std::string& arg) {
  if (arg == "3") return {"S", "E4 01"};
  if (arg == "4") return {"I", "E4 01"};
  if (arg == "6") return {"R", "E4 01"};
  const Operand var = variable_of_type(arg);
  return {std::string(var.name), std::string(var.read)};
}

// "NAME(a, b)" and the arguments' code, or just "NAME" without arguments.
std::pair<std::string, std::string> call_of(const std::string& name, const std::string& args) {
  std::string text = name;
  std::string code;
  const std::vector<std::string> list = split(args, ',');
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto [source, bytes] = argument_for(list[i]);
    text += (i == 0 ? "(" : ", ") + source;
    // The space after each argument lets the caller append the next code directly, and a call
    // without arguments gets no leading space. Arguments "1,3" give the text "(S, S)" and the code
    // "03 01 E4 01 ".
    code += bytes + " ";
  }
  if (!list.empty()) text += ")";
  return {text, code};
}

std::string constant_code(int value) {
  char buffer[8];
  // Fits a value of one byte, 0 to 255: 15 becomes "E4 0F". A larger value would print a third
  // digit and match no code.
  std::snprintf(buffer, sizeof buffer, "E4 %02X", value);
  return buffer;
}

std::vector<Expected> every_row() {
  std::vector<Expected> all;
  for (const DataRow& row : read_table_data("function_table.txt")) {
    const Operand target = variable_of_type(row[2]);
    if (row[1] == "constant") {
      // For a constant, column 4 holds its value in decimal; for a function, the same column holds
      // code bytes in hex.
      all.push_back({"constant " + row[0], "I := " + row[0] + ";", constant_code(std::stoi(row[4])) + " 02 01"});
      continue;
    }
    const auto [call, args_code] = call_of(row[0], row[3]);
    // For LENGTH this gives "I := LENGTH(S);" and 03 01, F3 3F, 02 01: the argument, the function,
    // the store.
    all.push_back({"function " + row[0], std::string(target.name) + " := " + call + ";",
                   args_code + row[4] + " " + std::string(target.store)});
  }
  for (const DataRow& row : read_table_data("command_table.txt")) {
    const auto [call, args_code] = call_of(row[0], row[2]);
    // A command leaves no result, so no store follows its code.
    all.push_back({"command " + row[0], call + ";", args_code + row[5]});
  }
  for (const DataRow& row : read_table_data("sysvar_table.txt")) {
    const Operand var = variable_of_type(row[1]);
    all.push_back({"reading " + row[0], std::string(var.name) + " := " + row[0] + ";",
                   row[2] + " " + std::string(var.store)});
    all.push_back({"assigning " + row[0], row[0] + " := " + std::string(var.name) + ";",
                   std::string(var.read) + " " + row[3]});
  }
  return all;
}

// One macro per row, so that a wrong row is named by its record.
TEST(Vocabulary, EveryFunctionConstantCommandAndSystemVariable) {
  const std::vector<Expected> rows = every_row();
  // A case for every row of the tables: each function, constant and command,
  // and each system variable read and assigned.
  ASSERT_EQ(rows.size(), kFunctionTable.size() + kCommandTable.size() + 2 * kSysVarTable.size());
  std::string source;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Each macro repeats the declarations, so the variables have the same numbers in every record
    // and the expected codes hold for each row alone.
    source += "$MACRO M" + std::to_string(i) + ";\n  " + std::string(kBodyDeclarations) + "\n  " +
              rows[i].statement + "\nEND_MACRO;\n";
  }
  // Must come before the write: it makes the scratch directory current, and both t.src and ALL.MAC
  // are relative names.
  TempDir dir;
  write_file("t.src", "$MACRO_FILE ALL\n" + source);
  const RunResult result = run_quorc({"t"});
  // Stops here on failure, since one refused statement fails the whole source; the console text
  // then shows the position of that statement.
  ASSERT_EQ(result.out, banner_and({"Output-file = ALL.MAC"}));
  const std::string bytes = read_file("ALL.MAC");
  const mac::DecodedFile file = mac::decode_records(bytes_of(bytes));
  EXPECT_FALSE(file.malformed);
  // The loop below indexes the records by row, so a differing count must end the test first.
  ASSERT_EQ(file.records.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Only the middle belongs to the row. The opening bytes up to AA and the closing 05 05 05 00
    // are the same for every macro, as all share their declarations and ending.
    EXPECT_EQ(hex(file.records[i].code), "01 01 01 01 AA " + rows[i].code + " 05 05 05 00")
        << rows[i].what << ": " << rows[i].statement;
  }
}

}  // namespace
}  // namespace quorc::test
