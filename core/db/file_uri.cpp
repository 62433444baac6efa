#include "core/db/file_uri.h"

namespace quillory::db {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string sqlite_file_uri(const std::filesystem::path& path, std::string_view query) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::string& bytes = path.native();
  // An empty authority keeps a path that begins with "//" from being read as a host.
  std::string uri = path.is_absolute() ? "file://" : "file:";
  uri.reserve(uri.size() + bytes.size() * 3 + query.size() + 1);
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (unreserved(c)) {
      uri += byte;
    } else {
      uri += '%';
      uri += kDigits[c >> 4];
      uri += kDigits[c & 0x0F];
    }
  }
  if (!query.empty()) {
    uri += '?';
    uri += query;
  }
  return uri;
}

}  // namespace quillory::db
