// A real constant as the listing shows it: the value with twelve significant
// digits, in the form printf's %.12g gives it ("65159.3", "8.208419e+18"),
// followed by ".0" when that shows neither a point nor an exponent.
#pragma once
#include <cstddef>
#include <string>

#include "lang/real.hpp"

namespace quorc::dis {

void append_real(std::string& out, const Real6& real);

// The same written at `to`, which has room for kLongestRealText characters
// and kRealTextSlack more, which the writer's moves of a fixed size may
// fill past the text; answers the count written.
inline constexpr std::size_t kLongestRealText = 34;
inline constexpr std::size_t kRealTextSlack = 16;
std::size_t put_real(char* to, const Real6& real);

}  // namespace quorc::dis
