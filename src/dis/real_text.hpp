// A real constant as the listing shows it: the value with twelve significant
// digits, in the form printf's %.12g gives it ("65159.3", "8.208419e+18"),
// followed by ".0" when that shows neither a point nor an exponent.
#pragma once
#include <string>

#include "lang/real.hpp"

namespace quorc::dis {

void append_real(std::string& out, const Real6& real);

}  // namespace quorc::dis
