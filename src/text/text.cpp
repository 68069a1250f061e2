#include "text/text.hpp"

namespace quorc {

void upcase_text(std::string& text) {
  for (char& c : text) c = upcase_char(c);
}

std::string upcased(std::string_view text) {
  std::string copy(text);
  upcase_text(copy);
  return copy;
}

std::string cut(std::string_view text, std::size_t max) {
  return std::string(first_chars(text, max));
}

std::string decimal(unsigned long value) { return std::to_string(value); }

}  // namespace quorc
