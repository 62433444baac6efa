/*
 * Escapes a path for a URL byte by byte: bytes that pass the unreserved test are copied, the rest
 * become three characters, all appended after what the caller's string already holds.
 */
#include "core/base/percent_encode.h"

namespace quillory {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

void percent_encode_path_append(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.reserve(out.size() + bytes.size() * 3);
  for (const char byte : bytes) {
    // A plain char may be negative; as unsigned, 0xE9 indexes the digits at 14 and 9.
    const auto c = static_cast<unsigned char>(byte);
    if (unreserved(c)) {
      out += byte;
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0x0F];
    }
  }
}

}  // namespace quillory
