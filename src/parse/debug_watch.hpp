// The -D watch: while one macro is compiled, the statement loop and the
// expression loop ask whether its code has reached the address that the
// editor reported a run-time error at.
#pragma once

namespace quorc {

struct Run;

// Error 200 once the watched macro's code reaches the address.
void check_debug_pc(Run& run);

}  // namespace quorc
