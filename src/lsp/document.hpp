// An open document as the editor sends it: the text, where each of its lines
// begins, and the conversion between byte offsets and the protocol's places
// (a line and a count of UTF-16 code units on it). Lines end at CR LF, a lone
// CR or a lone LF, as the compiler counts them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorc::lsp {

// A place as the protocol names it: 0-based line, UTF-16 units into it.
struct TextPosition {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
};

struct TextRange {
  TextPosition start{};
  TextPosition end{};
};

class TextDocument {
 public:
  TextDocument() = default;
  explicit TextDocument(std::string text);

  const std::string& text() const { return text_; }
  std::size_t line_count() const { return line_starts_.size(); }
  // The line's text without its line end; empty past the last line.
  std::string_view line(std::size_t number) const;

  // The byte offset of a place; a place past the end of its line stands at
  // the line's end, a line past the last one at the end of the text.
  std::size_t offset_of(TextPosition position) const;
  // The place of a byte offset (clamped to the text).
  TextPosition position_of(std::size_t offset) const;

  // Replaces the range (clamped to the text) by `text`.
  void replace(TextRange range, std::string_view text);
  void assign(std::string text);

 private:
  void index_lines();

  std::string text_;
  std::vector<std::size_t> line_starts_{0};
};

// UTF-16 units of the first `bytes` bytes of a UTF-8 line. A byte that is no
// valid UTF-8 counts one unit, as a replacement character would.
std::uint32_t utf16_length(std::string_view text);
// The byte count of the longest prefix of `text` of at most `units` UTF-16 units.
std::size_t bytes_of_utf16(std::string_view text, std::uint32_t units);

}  // namespace quorc::lsp
