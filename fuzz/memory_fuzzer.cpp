// libFuzzer entry: every input is compiled in memory as the source T.SRC,
// once plainly and once with --diagnostics=gnu, and both runs must keep the
// promises of a run in memory (see support/memory_promises.hpp): no file
// asked for, the console promise, whole records that decode, the round trip
// after a run without error, and the gnu form naming places inside the
// source. Nothing touches the file system: an input costs its compiles and
// the checks, and no directory is left to clean up. A broken promise aborts,
// so that libFuzzer keeps the input; the sanitizers catch the rest.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/memory_promises.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  if (const std::string broken = quorc::test::broken_memory_promise(source); !broken.empty()) {
    std::fprintf(stderr, "memory_fuzzer: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
