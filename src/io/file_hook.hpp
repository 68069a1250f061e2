// A say in every file operation the compiler makes. Before each operation the
// compiler asks the hook, naming the operation and the host path it works on;
// a non-zero answer makes the operation fail with that error code, as if the
// system had refused it. Tests use it to inject faults and to watch which
// paths a run touches; an empty hook lets everything through.
#pragma once
#include <functional>
#include <string_view>

#include "io/status.hpp"

namespace quorc::io {

enum class FileOp {
  list,      // a directory is listed, to match a name ignoring case
  stat,      // a path's attributes, write access or resolved name are looked up
  open,      // an existing file is opened for reading
  create,    // a file that must not exist yet is created; an unnamed one shows its directory
  read,      // bytes are read from an open file
  write,     // bytes are written to an open file
  truncate,  // an open file is cut to a length
  set_mode,  // an open file is given an owner and permissions
  close,     // an open file is closed; its descriptor is released even when this fails
  link,      // an unnamed open file is given the name shown
  lock,      // an open file is locked against the appends of other runs
  rename,    // a file is moved over the path given, from the same directory
  remove,    // a file is removed
};

struct FileHook {
  std::function<Status(FileOp op, std::string_view host_path)> before;
};

// The hook's answer for one operation: 0 lets it go ahead.
inline Status ask_hook(const FileHook& hook, FileOp op, std::string_view host_path) {
  return hook.before ? hook.before(op, host_path) : kOk;
}

}  // namespace quorc::io
