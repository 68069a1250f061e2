#include "io/process.hpp"

#include <cstdlib>

#include <csignal>
#include <initializer_list>

#include <thread>

#include <cerrno>

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace quorc::io {

// The signals that ask a run to stop.
static sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Fills a closed descriptor 0, 1 or 2 with /dev/null opened read-only.
static void reserve_standard_descriptor(int fd) {
  if (fcntl(fd, F_GETFD) >= 0) return;
  const int opened = open("/dev/null", O_RDONLY);
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

void prepare_process() {
  for (const int fd : {0, 1, 2}) reserve_standard_descriptor(fd);
#if defined(__GLIBC__)
  // The compile runs on a thread of its own while the first one only waits
  // for it. A thread's own arena grows a page at a time, one system call
  // each, which a run keeping many reports for the stream pays thousands of
  // times; the first arena serves both and grows in large steps.
  mallopt(M_ARENA_MAX, 1);
#endif
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  const sigset_t stops = stop_signals();
  sigprocmask(SIG_BLOCK, &stops, nullptr);
}

int pending_stop_signal() {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return 0;
  for (const int signal_number : {SIGINT, SIGTERM}) {
    if (sigismember(&pending, signal_number) == 1) return signal_number;
  }
  return 0;
}

// Unblocking delivers the pending signal at once; raising it covers a signal
// that was not pending after all, and the exit a signal that ends nothing.
void end_by_signal(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

bool standard_error_takes_color() {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  return isatty(STDERR_FILENO) == 1;
}

long process_id() { return static_cast<long>(getpid()); }

bool process_exists(long id) {
  if (id <= 0) return true;  // no single process: never taken for a gone one
  return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

std::uint32_t effective_user() { return static_cast<std::uint32_t>(geteuid()); }

bool standard_output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

namespace {

struct ThreadWork {
  void (*work)(void*);
  void* context;
};

void* run_thread_work(void* argument) {
  const ThreadWork& thread_work = *static_cast<const ThreadWork*>(argument);
  thread_work.work(thread_work.context);
  return nullptr;
}

}  // namespace

Status run_on_own_stack(std::size_t stack_bytes, void (*work)(void*), void* context) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) return static_cast<Status>(error);
  ThreadWork thread_work{work, context};
  pthread_t thread{};
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  if (error == 0) error = pthread_create(&thread, &attributes, run_thread_work, &thread_work);
  pthread_attr_destroy(&attributes);
  if (error != 0) return static_cast<Status>(error);
  pthread_join(thread, nullptr);
  return kOk;
}

unsigned usable_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

}  // namespace quorc::io
