/*
 * Makes, reads and writes 16-byte UUIDs. Parsing first strips the outer forms, then lets the
 * length choose the layout for the digit reader, which relies on that check. Writing puts its
 * hyphens before the same byte indexes at which reading expects them.
 */
#include "core/base/uuid.h"

#include <sys/random.h>

#include <cerrno>

#include "core/base/ascii.h"
#include "core/base/panic.h"

namespace quillory {
namespace {

// The text must already be 36 characters long with hyphens or 32 without; the indexing here checks
// no bounds.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
      if (text[pos] != '-') return std::nullopt;
      ++pos;
    }
    const int hi = hex_digit_value(text[pos]);
    const int lo = hex_digit_value(text[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    pos += 2;
  }
  return Uuid(bytes);
}

}  // namespace

Uuid Uuid::new_v4() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may deliver fewer bytes than asked, so each round requests only the rest; a
    // signal's EINTR just retries.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      panic("the operating system's random generator answers");
    }
    filled += static_cast<std::size_t>(got);
  }
  // Fixes the version in the high four bits (0xAB becomes 0x4B) and, below, the variant in the top
  // two (0xFF becomes 0xBF).
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (ascii_istarts_with(text, "urn:uuid:")) text.remove_prefix(9);
  // 38 is the hyphenated form plus two braces; 32 bare digits in braces make 34 and are refused.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    text = text.substr(1, 36);
  }
  if (text.size() == 36) return parse_digits(text, true);
  if (text.size() == 32) return parse_digits(text, false);
  return std::nullopt;
}

std::string Uuid::to_string() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[bytes_[i] >> 4]);
    out.push_back(kDigits[bytes_[i] & 0x0F]);
  }
  return out;
}

}  // namespace quillory
