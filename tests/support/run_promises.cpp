/*
 * Checks what a run leaves behind: console text is cut into lines and judged by position, record
 * bytes are decoded and their code walked instruction by instruction, and the round trip recovers
 * a source, compiles it again in process and compares the bytes. The checks keep no state between
 * calls and answer with the first fault they meet, so later ones stay unreported. The record check
 * runs the code check on each record and adds the record's offset to its answer.
 */
#include "support/run_promises.hpp"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <vector>

#include "dis/recover.hpp"
#include "driver/run_compiler.hpp"
#include "driver/version.hpp"
#include "mac/instructions.hpp"
#include "mac/record.hpp"
#include "support/bytes.hpp"

namespace quorc::test {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A diagnostic line of the source: "<source>(" and then `kind`.
bool is_diagnostic(std::string_view line, std::string_view source, std::string_view kind) {
  // The source name must open the line, but `kind` may stand anywhere in it, so the line and
  // column numbers themselves are not checked.
  return line.starts_with(source) && line.substr(source.size()).starts_with("(") &&
         line.find(kind) != std::string_view::npos;
}

// A fault of a record, and the offset of its header.
std::string at_offset(std::string_view what, std::size_t offset) {
  return std::string(what) + " at " + std::to_string(offset);
}

// A fault of an instruction, and its code address.
std::string at_address(std::string_view what, std::size_t address) {
  return std::string(what) + " at code address " + std::to_string(address);
}

// The records that compiling `source` gives, in process and touching no
// file; the compiler's console in `said` when it failed.
bool compile_in_process(std::string_view source, std::vector<std::uint8_t>& records, std::string& said) {
  RunOptions options;
  options.source_text = std::string(source);
  options.on_record = [&records](std::span<const std::uint8_t> record) {
    // Records are handed over one at a time; appending them back to back gives the layout of a
    // macro file, which the caller compares byte for byte.
    records.insert(records.end(), record.begin(), record.end());
  };
  std::ostringstream console;
  const std::vector<std::string> params = {"R.SRC"};
  const int status = run_compiler(params, console, std::move(options));
  said = console.str();
  return status == kExitOk;
}

// The first byte where two record lists differ, by record and offset.
std::string first_difference(std::span<const std::uint8_t> original, std::span<const std::uint8_t> again) {
  const mac::DecodedFile before = mac::decode_records(original);
  // Only the shared length is compared, since mismatch would otherwise read past the end of a
  // shorter second list.
  const std::size_t common = std::min(original.size(), again.size());
  const auto [at, unused] = std::mismatch(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(common), again.begin());
  const auto offset = static_cast<std::size_t>(at - original.begin());
  // Equal so far is not yet equal: with 10 bytes against 12 the offset is 10, which is the end of
  // one list only, and the answer reads "the end" against a byte.
  if (offset == original.size() && offset == again.size()) return {};
  // Finds the last record that begins at or before the offset. With records at 0 and 40, a
  // difference at 45 is reported as record 2, offset 5.
  std::size_t index = 0;
  while (index + 1 < before.records.size() && before.records[index + 1].offset <= offset) ++index;
  const std::string where = index < before.records.size()
                                ? "record " + std::to_string(index + 1) + " (" + before.records[index].head.name + ") at offset " +
                                      std::to_string(offset - before.records[index].offset)
                                : "at file offset " + std::to_string(offset);
  const auto byte_text = [](std::span<const std::uint8_t> bytes, std::size_t i) {
    return i < bytes.size() ? hex(bytes.subspan(i, 1)) : std::string("the end");
  };
  return where + ": " + byte_text(original, offset) + " compiled, " + byte_text(again, offset) + " recompiled";
}

}  // namespace

// Text after the last `end` is not returned, only signalled: "a\r\nb" gives the one line "a" and
// `whole` false. Empty text gives no lines and `whole` true, so a caller that needs lines must
// also check the count.
std::vector<std::string_view> lines_ending_in(std::string_view text, std::string_view end, bool& whole) {
  std::vector<std::string_view> all;
  std::size_t start = 0;
  for (std::size_t at = text.find(end); at != std::string_view::npos; at = text.find(end, start)) {
    all.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  whole = start == text.size();
  return all;
}

std::string broken_round_trip_promise(std::span<const std::uint8_t> bytes, std::string_view name) {
  // No records means nothing to recover, which counts as kept here, while broken_record_promise
  // refuses an empty file.
  if (bytes.empty()) return {};
  const dis::RecoveredSource source = dis::recover_source(bytes, name);
  if (source.fault) return "no source recovered (" + source.fault->where + ": " + source.fault->why + ")\n" + source.text;
  std::vector<std::uint8_t> again;
  std::string said;
  if (!compile_in_process(source.text, again, said)) return "the recovered source does not compile: " + said + "\n" + source.text;
  const std::string difference = first_difference(bytes, again);
  return difference.empty() ? difference : difference + "\n" + source.text;
}

std::string broken_code_promise(std::span<const std::uint8_t> code) {
  const std::vector<mac::Instruction> all = mac::decode_instructions(code);
  const auto starts = [&all](std::size_t address) {
    // The binary search relies on the instructions being in ascending address order. A target in
    // the middle of an instruction equals no address in the list and so is a fault.
    return std::ranges::binary_search(all, address, {}, &mac::Instruction::address);
  };
  for (const mac::Instruction& ins : all) {
    if (ins.kind == mac::InstructionKind::undecodable) return at_address(ins.fault, ins.address);
    if (const std::optional<std::size_t> target = mac::jump_target(ins); target && !starts(*target)) {
      return at_address("a jump to " + std::to_string(*target) + ", no instruction start,", ins.address);
    }
    // The word must hold the address just past its own instruction: at address 20 with 6 bytes,
    // that is 26.
    if (ins.kind == mac::InstructionKind::opcode && ins.opcode->op == Op::key_list &&
        ins.value != ins.address + ins.bytes.size()) {
      return at_address("a KEY_IN position word not after its list", ins.address);
    }
  }
  return {};
}

std::string broken_console_promise(int status, std::string_view out, std::string_view source) {
  if (status != 0 && status != 2) return "exit status " + std::to_string(status);
  bool whole = false;
  const std::vector<std::string_view> all = lines_ending_in(out, kLineEnd, whole);
  if (!whole) return "output not ending in CR LF";
  // The count comes first: front() and back() need a line, and with a single line the banner would
  // also be taken for the result.
  if (all.size() < 2 || all.front() != kBanner) return "no banner and result line";
  // Skips the banner and the result line, so two lines leave nothing to check. The number in the
  // message counts from the banner as 0.
  for (std::size_t i = 1; i + 1 < all.size(); ++i) {
    if (!is_diagnostic(all[i], source, "): WARNING $MACRO_FILE already defined")) {
      return "line " + std::to_string(i) + " is no warning: " + std::string(all[i]);
    }
  }
  const std::string_view last = all.back();
  if (status == 2 && !is_diagnostic(last, source, "): ERROR ")) return "status 2 without an error line";
  if (status == 0 && !last.starts_with("Output-file = ")) return "status 0 without the Output-file line";
  return {};
}

std::string broken_record_promise(std::string_view bytes) {
  // The loop below finds no fault when there are no records, so an empty file is refused
  // beforehand.
  if (bytes.empty()) return "empty file";
  const mac::DecodedFile file = mac::decode_records(bytes_of(bytes));
  if (file.malformed) return at_offset(file.malformed->what, file.malformed->offset);
  for (const mac::Record& record : file.records) {
    if (!record.oddity.empty()) return at_offset(record.oddity, record.offset);
    if (const std::string broken = broken_code_promise(record.code); !broken.empty()) {
      return at_offset(broken + " of the record", record.offset);
    }
  }
  return {};
}

}  // namespace quorc::test
