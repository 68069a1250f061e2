// The process around the compiler: its signals, its standard streams and its
// id. Only the executable sets the process up; the compiler itself merely
// polls for a stop request, so that it can run inside other programs too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "io/status.hpp"

namespace quorc::io {

// Makes the process safe to compile in. A closed standard stream is opened
// on /dev/null for reading, so that no file the compiler opens can take its
// number and receive console output. SIGPIPE and SIGXFSZ are ignored, so a
// closed console pipe or the file size limit fails the write instead of
// killing the run. SIGINT and SIGTERM are blocked until the compiler polls.
// All threads allocate from one arena.
void prepare_process();

// The stop signal (SIGINT or SIGTERM) waiting while blocked; 0 when none.
int pending_stop_signal();

// Ends the process by the signal's default action, as if it had never been
// blocked, so that the shell sees the signal.
[[noreturn]] void end_by_signal(int signal_number);

// The processors this process may run on: its affinity mask, which a
// container or `taskset` may have narrowed; at least 1.
unsigned usable_processors();

// The process id, which keeps the temporary file names of concurrent runs apart.
long process_id();

// True when standard error is a terminal and no NO_COLOR variable with a
// value asks for plain text: where a diagnostic may be coloured.
bool standard_error_takes_color();

// False only when no process of that id exists any more; one that exists
// but belongs to another user counts as existing.
bool process_exists(long id);

// The user id the process creates its files as.
std::uint32_t effective_user();

// Whether standard output is a terminal rather than a file or a pipe.
bool standard_output_is_terminal();

// Runs `work(context)` on a thread of its own with a stack of `stack_bytes`,
// whatever stack the process was started with, and waits for it to end.
// The thread starts with the caller's signal mask. Answers the system's
// error when no such thread can be made; `work` did not run then.
Status run_on_own_stack(std::size_t stack_bytes, void (*work)(void*), void* context);

}  // namespace quorc::io
