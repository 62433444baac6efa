#include "core/people/catalog/name_trim.h"

#include <cstdint>

namespace quillory {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `at` and its length in bytes; a byte that starts no valid
// sequence stands for itself (and is never white space).
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  return {c, length};
}

// Where the code point that ends just before `end` starts.
std::size_t start_before(std::string_view text, std::size_t end) {
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<std::uint8_t>(text[at]) & 0xC0) == 0x80) --at;
  auto [c, length] = decode_at(text, at);
  static_cast<void>(c);
  return at + length == end ? at : end - 1;
}

}  // namespace

std::optional<std::string> person_name_trimmed(std::string_view typed) {
  std::size_t begin = 0;
  while (begin < typed.size()) {
    auto [c, length] = decode_at(typed, begin);
    if (!is_white_space(c)) break;
    begin += length;
  }
  std::size_t end = typed.size();
  while (end > begin) {
    const std::size_t at = start_before(typed, end);
    if (!is_white_space(decode_at(typed, at).first)) break;
    end = at;
  }
  if (begin == end) return std::nullopt;
  return std::string(typed.substr(begin, end - begin));
}

}  // namespace quillory
