/*
 * Keeps a text together with the start offset of each line, and uses that table to turn the
 * protocol's places into byte offsets and back. The table is rebuilt in full after each change of
 * the text, so the two must be changed together. Within a line both directions step through the
 * UTF-8 sequences with sequence_at, which is what makes their counts agree.
 */
#include "lsp/document.hpp"

#include <algorithm>

namespace quorc::lsp {
namespace {

// The length of the UTF-8 sequence that starts with `lead`, and the UTF-16
// units it stands for; a stray byte is one byte of one unit.
struct Sequence {
  std::size_t bytes = 1;
  std::uint32_t units = 1;
};

// The byte at `at` must exist. Lead bytes that begin no valid sequence, a sequence cut off by the
// end of the text and a wrong following byte all count as one byte of one unit, so a caller's loop
// moves on in each case.
Sequence sequence_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t bytes = 1;
  if (lead >= 0xF0 && lead <= 0xF4) {
    bytes = 4;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    bytes = 3;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    bytes = 2;
  }
  if (at + bytes > text.size()) return {};
  for (std::size_t i = 1; i < bytes; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return {};
  }
  // Four bytes encode a character beyond U+FFFF, which UTF-16 writes as a pair of units.
  return {bytes, bytes == 4 ? 2u : 1u};
}

}  // namespace

std::uint32_t utf16_length(std::string_view text) {
  std::uint32_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Sequence seq = sequence_at(text, at);
    at += seq.bytes;
    units += seq.units;
  }
  return units;
}

std::size_t bytes_of_utf16(std::string_view text, std::uint32_t units) {
  std::size_t at = 0;
  for (std::uint32_t counted = 0; at < text.size();) {
    const Sequence seq = sequence_at(text, at);
    // A place in the middle of a pair falls back to the start of its character: with 'a' and then
    // a four-byte character, 2 units give 1 byte.
    if (counted + seq.units > units) break;
    counted += seq.units;
    at += seq.bytes;
  }
  return at;
}

TextDocument::TextDocument(std::string text) : text_(std::move(text)) { index_lines(); }

void TextDocument::assign(std::string text) {
  text_ = std::move(text);
  index_lines();
}

void TextDocument::index_lines() {
  // Even an empty text has one line, which position_of relies on.
  line_starts_.assign(1, 0);
  for (std::size_t at = 0; at < text_.size(); ++at) {
    const char c = text_[at];
    // Steps onto the LF, so the pair counts once: "a\r\nb" has starts 0 and 3.
    if (c == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n') ++at;
    if (c == '\r' || c == '\n') line_starts_.push_back(at + 1);
  }
}

std::string_view TextDocument::line(std::size_t number) const {
  if (number >= line_starts_.size()) return {};
  const std::size_t begin = line_starts_[number];
  std::size_t end = number + 1 < line_starts_.size() ? line_starts_[number + 1] : text_.size();
  // LF goes before CR, or the CR of a CR LF would stay on the line.
  if (end > begin && text_[end - 1] == '\n') --end;
  if (end > begin && text_[end - 1] == '\r') --end;
  return std::string_view(text_).substr(begin, end - begin);
}

std::size_t TextDocument::offset_of(TextPosition position) const {
  if (position.line >= line_starts_.size()) return text_.size();
  return line_starts_[position.line] + bytes_of_utf16(line(position.line), position.character);
}

TextPosition TextDocument::position_of(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  // The first start is 0, so the search ends past at least one entry and the subtraction cannot
  // wrap.
  const auto number = static_cast<std::size_t>(after - line_starts_.begin()) - 1;
  const std::string_view text = line(number);
  const std::size_t into = std::min(offset - line_starts_[number], text.size());
  return {static_cast<std::uint32_t>(number), utf16_length(text.substr(0, into))};
}

void TextDocument::replace(TextRange range, std::string_view text) {
  std::size_t begin = offset_of(range.start);
  std::size_t end = offset_of(range.end);
  // Both offsets are taken from the unchanged text; a range given backwards is turned round.
  if (end < begin) std::swap(begin, end);
  text_.replace(begin, end - begin, text);
  index_lines();
}

}  // namespace quorc::lsp
