// quorc-dis: lists compiled macro files, or compiles sources in-process and
// lists their code beneath the source lines that produced it.
#pragma once
#include <ostream>
#include <span>
#include <string>

namespace quorc::dis {

inline constexpr int kDisOk = 0;
inline constexpr int kDisUndecodable = 1;  // some bytes decoded as nothing; each was reported
inline constexpr int kDisError = 2;        // a usage error, an unreadable file, a source that did not compile

// Lists every file named, or with --source FILE prints the source recovered
// from it; answers the exit status. Diagnostics of the recovery go to `err`,
// the rest to `out`; the first form writes everything to `out`.
int run_dis(std::span<const std::string> params, std::ostream& out);
int run_dis(std::span<const std::string> params, std::ostream& out, std::ostream& err);

}  // namespace quorc::dis
