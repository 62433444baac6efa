#include "core/import/file_names.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>

#include "core/base/path_text.h"

namespace quillory {
namespace {

constexpr std::string_view kUntitled = "Untitled";
// Extensions longer than this are no extension worth keeping whole when a name must be cut.
constexpr std::size_t kMaxKeptExtension = 32;

bool is_reserved_device_name(std::string_view stem) {
  std::string upper(stem);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
         upper[3] <= '9';
}

bool is_forbidden_ascii(unsigned char c) {
  static constexpr std::string_view kForbidden = "\"*/:<>?\\|";
  return c < 0x20 || c == 0x7F || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string trim_trailing_dots_and_spaces(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

// One code point from valid UTF-8 at i; advances i.
char32_t decode_at(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 4;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

locale_t utf8_locale() {
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::string import_name_sanitize(std::string_view name) {
  std::string replaced;
  replaced.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      replaced += '_';
      ++i;
    } else {
      replaced += is_forbidden_ascii(c) ? '_' : static_cast<char>(c);
    }
  }
  std::string trimmed = trim_trailing_dots_and_spaces(std::move(replaced));
  if (trimmed.empty()) return std::string(kUntitled);
  const auto dot = trimmed.find('.');
  const std::string_view stem = std::string_view(trimmed).substr(0, dot);
  if (!is_reserved_device_name(stem)) return trimmed;
  return std::string(stem) + "_" + (dot == std::string::npos ? "" : trimmed.substr(dot));
}

NameParts split_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string name_with_collision_suffix(std::string_view name, std::uint32_t n) {
  NameParts parts = split_name(name);
  if (parts.extension.size() > kMaxKeptExtension && name.size() > kMaxNameBytes) parts = {name, {}};
  const std::string suffix = n == 0 ? "" : " (" + std::to_string(n) + ")";
  const std::string tail = suffix + (parts.extension.empty() ? "" : "." + std::string(parts.extension));
  const std::size_t room = kMaxNameBytes > tail.size() ? kMaxNameBytes - tail.size() : 0;
  return std::string(utf8_prefix(parts.stem, room)) + tail;
}

std::string unicode_lower(std::string_view text) {
  const std::string valid = utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  const locale_t locale = utf8_locale();
  for (std::size_t i = 0; i < valid.size();) {
    const char32_t cp = decode_at(valid, i);
    const auto lowered = locale ? ::towlower_l(static_cast<wint_t>(cp), locale) : static_cast<wint_t>(cp);
    encode(static_cast<char32_t>(lowered), out);
  }
  return out;
}

}  // namespace quillory
