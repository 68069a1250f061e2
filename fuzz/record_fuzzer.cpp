// libFuzzer entry: every input is read as a compiled macro file, listed and
// recovered as a source, and also decoded as one code block. The decoder must cover each byte of a
// code block exactly once, in order, whatever the bytes; a broken promise
// aborts, so that libFuzzer keeps the input, and the sanitizers catch reads
// outside the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dis/listing.hpp"
#include "dis/recover.hpp"
#include "mac/instructions.hpp"
#include "mac/record.hpp"
#include "support/run_promises.hpp"

namespace {

[[noreturn]] void fail(std::string_view what) {
  std::fprintf(stderr, "record_fuzzer: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// The instructions stand back to back from the end of the code prefix to
// the end of the code, each inside it.
void check_cover(std::span<const std::uint8_t> code) {
  std::size_t next = std::min(quorc::mac::kCodePrefixBytes, code.size());
  for (const quorc::mac::Instruction& ins : quorc::mac::decode_instructions(code)) {
    if (ins.address != next || ins.bytes.empty()) fail("an instruction not right after the one before");
    if (ins.bytes.data() != code.data() + ins.address) fail("an instruction's bytes are not its own");
    next += ins.bytes.size();
  }
  if (next != code.size()) fail("the instructions do not end with the code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check_cover(bytes);
  const quorc::mac::DecodedFile file = quorc::mac::decode_records(bytes);
  quorc::dis::TextSink listing;
  std::vector<quorc::dis::DecodeFault> faults;
  for (const quorc::mac::Record& record : file.records) {
    check_cover(record.code);
    quorc::dis::list_record(record, {}, listing, faults);
  }
  // A source recovered in full must compile back to exactly these bytes.
  if (!quorc::dis::recover_source(bytes, "F.MAC").fault) {
    const std::string lost = quorc::test::broken_round_trip_promise(bytes, "F.MAC");
    if (!lost.empty()) fail(lost);
  }
  return 0;
}
