/*
 * Turns raw bytes into %XX escapes and back. Both encoders run the same loop and differ only in
 * the test they pass for the bytes to keep. The decoder is one left-to-right pass that works the
 * same for either set.
 */
#include "core/base/percent_encoding.h"

#include "core/base/ascii.h"

namespace quillory {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// A URL path may also carry ":" and "@" as they are (RFC 3986 "pchar"): sprite sheets are named
// "name@2x.png".
bool url_path_char(unsigned char c) { return unreserved(c) || c == ':' || c == '@'; }

// "%" is in neither set, so it is written as "%25" and an encoded text decodes to the bytes it
// came from.
void encode_append(std::string& out, std::string_view bytes, bool (*kept)(unsigned char)) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.reserve(out.size() + bytes.size() * 3);
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (kept(c)) {
      out += byte;
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0x0F];
    }
  }
}

}  // namespace

void percent_encode_path_append(std::string& out, std::string_view bytes) { encode_append(out, bytes, unreserved); }

void percent_encode_url_path_append(std::string& out, std::string_view bytes) {
  encode_append(out, bytes, url_path_char);
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: in "%4", 0 + 2 < 2 is false and the "%" is copied.
    const bool escape = text[i] == '%' && i + 2 < text.size();
    const int high = escape ? hex_digit_value(text[i + 1]) : -1;
    const int low = high >= 0 ? hex_digit_value(text[i + 2]) : -1;
    if (low >= 0) {
      out.push_back(static_cast<char>(high * 16 + low));
      // Skips the digits, so a decoded "%" is not read again: "%2541" gives "%41", not "A".
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  // Tested on the output, which catches a raw NUL as well as "%00".
  if (out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

}  // namespace quillory
