#pragma once
// LIKE patterns that match a text literally: backslash, percent and underscore lose their
// meaning behind a backslash, so the statement names ESCAPE '\'.
#include <string>
#include <string_view>

namespace quillory::db {

inline std::string like_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

// A pattern that matches every text containing `text`.
inline std::string like_contains(std::string_view text) { return "%" + like_escaped(text) + "%"; }

}  // namespace quillory::db
