// DOS file names on a case-sensitive host: backslashes are the host's '/',
// and every component of a path matches an existing entry ignoring case.
#pragma once
#include <string>
#include <string_view>

#include "io/file_hook.hpp"

namespace quorc::io {

enum class PathUse {
  open_existing,  // the file must exist; a component without a match stays as written
  create,         // a last component without a match is created upper-cased
};

// The host path that opens or creates the file a DOS-style name means; each
// directory listed on the way is first shown to the hook.
std::string host_path(const FileHook& hook, std::string_view dos_name, PathUse use);

}  // namespace quorc::io
