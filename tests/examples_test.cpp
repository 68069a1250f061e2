// The bundled examples compile to the bytes the editor expects. Each record
// was checked against the opcode tables statement by statement: a WHILE is
// its condition, 09 and the exit position, the body, and 08 back to the
// condition; KEY_IN is 36, the position after its keys, the keys, FF.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "support/temp_dir.hpp"

namespace quorc::test {
namespace {

// Compiles the bundled examples in a scratch directory and compares each MAC file byte for byte
// with the records listed here. The table from example_cases() drives both tests: the first copies
// a source, runs quorc on it and checks console, exit status and file, and the second compares the
// table's names with the files in the examples folder. A new example therefore needs a row in the
// table, or the second test fails.
struct ExampleCase {
  std::string_view name;                  // examples/NAME.SRC writes NAME.MAC
  std::string expected;                   // the records of NAME.MAC
};

// DOWN10 shows how positions count, with the first byte of the hex text as 0. The condition starts
// at 9; the 09 at 18 names 1C 00, low byte first, which is 28, just past the body; the 08 at 25
// goes back to 09 00. A byte inserted earlier in the code shifts these numbers as well. Records
// joined with + must stand in the order in which the file holds them.
std::vector<ExampleCase> example_cases() {
  return {
      {"CURSOR",
       record({"DOWN10",
               "00 01 00 00 AA E4 0A 02 01 01 01 E4 00 0A F0 11 41 10 09 1C 00 92 04 CB 01 08 09 00 05 05 05 00",
               0x00, 0x00, 0x9100}) +
       record({"LINESTRT",
               "00 00 00 00 AA 92 05 F0 0C E7 01 20 12 F0 66 41 10 09 19 00 92 02 08 07 00 05 05 05 00",
               0x00, 0x00, 0x7700}) +
       record({"MIDLINE",
               "00 00 00 00 AA 92 06 F0 0B E4 01 14 E4 02 17 F0 05 05 05 05 00",
               0x00, 0x00, 0x3200}) +
       record({"PEEKTOP",
               "00 02 00 00 AA F0 0A 02 01 F0 0B 02 02 92 09 E5 F4 01 50 01 01 F0 04 01 02 F0 05 05 05 05 00",
               0x00, 0x00, 0x8A00})},
      {"REPLACE",
       record({"SPELLUS",
               "02 01 00 00 AA E7 06 63 6F 6C 6F 75 72 04 01 E7 05 63 6F 6C 6F 72 04 02 E4 00 02 01 03 01 E4 00 "
               "F0 1A E4 00 0E 09 31 00 03 02 F0 28 CA 01 08 1C 00 01 01 E4 00 0F 09 51 00 E7 04 4E 6F 20 27 03 "
               "01 18 E7 07 27 20 66 6F 75 6E 64 18 F6 52 08 63 00 01 01 F3 4E E7 09 20 72 65 70 6C 61 63 65 64 "
               "18 F6 52 05 05 05 00",
               0x00, 0x00, 0x1300}) +
       record({"DETAB",
               "01 00 00 00 AA E7 02 20 09 F0 09 04 01 E7 01 09 03 01 F3 5B E4 00 0A 09 2F 00 E4 01 F0 71 E7 0D "
               "54 61 62 73 20 65 78 70 61 6E 64 65 64 F6 52 05 05 05 00",
               0x40, 0x00, 0x0000})},
      {"KEYS",
       record({"KEYSETUP",
               "00 01 00 00 AA E5 00 3C E4 29 E4 FF F2 06 E5 19 15 E4 1A E4 00 F2 06 E5 00 56 E4 1B E4 00 F2 06 "
               "E5 00 13 E7 07 53 50 45 4C 4C 55 53 E4 00 F2 05 E5 00 8A E7 07 50 45 45 4B 54 4F 50 E4 00 F2 05 "
               "E5 00 44 02 01 01 01 E4 00 F2 07 E5 00 6B E4 01 F2 07 05 05 05 00",
               0x04, 0xFF, 0x0000}) +
       record({"HEADER",
               "00 00 00 00 AA 36 0F 00 00 47 0D 1C 00 48 FF 36 23 00 4E 31 6F 18 74 14 65 12 73 1F 3A 27 20 39 "
               "09 0F FF 05 05 05 00",
               0x00, 0x00, 0x2300})},
      {"MENU",
       record({"FILEMENU",
               "00 01 00 00 AA E7 17 20 53 61 76 65 20 20 4C 6F 61 64 20 20 44 69 72 20 20 51 75 69 74 20 E4 01 "
               "E4 01 E4 00 F6 4D 02 01 01 01 E4 01 0F 09 35 00 92 29 08 67 00 01 01 E4 02 0F 09 49 00 E7 05 2A "
               "2E 54 58 54 F0 01 08 67 00 01 01 E4 03 0F 09 5B 00 E7 03 2A 2E 2A F1 02 08 67 00 01 01 E4 04 0F "
               "09 67 00 E4 00 F0 61 05 05 05 00",
               0x00, 0x00, 0x2100}) +
       record({"FILEVMNU",
               "00 01 00 00 AA E7 04 46 69 6C 65 E7 0E 53 61 76 65 0D 4C 6F 61 64 0D 51 75 69 74 E7 08 50 69 63 "
               "6B 20 6F 6E 65 E4 0A E4 05 E4 01 F6 71 02 01 01 01 E4 01 0F 09 39 00 92 29 01 01 E4 02 0F 09 45 "
               "00 E7 00 F0 01 01 01 E4 03 0F 09 51 00 E4 00 F0 61 05 05 05 00",
               0x00, 0x00, 0x5D00})},
  };
}

TEST(Examples, CompileToTheirRecords) {
  for (const ExampleCase& c : example_cases()) {
    // TempDir makes its directory the current one, so the relative names below stay out of the
    // source tree. A fresh one for each case keeps out the output of the case before.
    TempDir dir;
    const std::string name(c.name);
    std::filesystem::copy_file(std::string(QUORC_SOURCE_DIR) + "/examples/" + name + ".SRC", name + ".SRC");
    const RunResult result = run_quorc({name});
    EXPECT_EQ(result.out, banner_and({"Output-file = " + name + ".MAC"})) << name;
    EXPECT_EQ(result.status, 0) << name;
    // Both sides are turned into hex so that a mismatch prints readable bytes.
    EXPECT_EQ(hex(read_file(name + ".MAC")), hex(c.expected)) << name;
  }
}

// A new example is compiled here too, or its absence is noticed.
TEST(Examples, EveryExampleIsChecked) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORC_SOURCE_DIR) + "/examples")) {
    found.push_back(entry.path().stem().string());
  }
  std::vector<std::string> checked{"DEMO"};  // the binary's own test compiles it
  for (const ExampleCase& c : example_cases()) checked.emplace_back(c.name);
  // A directory iterator gives its entries in no set order, so both lists are sorted before they
  // are compared.
  std::ranges::sort(found);
  std::ranges::sort(checked);
  // Equality works both ways: it catches an example without a row and a row without its source.
  EXPECT_EQ(found, checked);
}

}  // namespace
}  // namespace quorc::test
