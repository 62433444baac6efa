#include "core/decode/extension.h"

#include <optional>
#include <string>

namespace {

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    unsigned min_value = 0;
    unsigned value = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, min_value = 0x80, value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, min_value = 0x800, value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, min_value = 0x10000, value = lead & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) {
      return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      value = (value << 6) | (next & 0x3F);
    }
    if (value < min_value || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// The lower-cased extension, or none when the path has none (or it is not UTF-8).
std::optional<std::string> lower_extension(std::string_view path) {
  while (!path.empty() && path.back() == '/') {
    path.remove_suffix(1);
  }
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") {
    return std::nullopt;
  }
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return std::nullopt;
  }
  const std::string_view ext = name.substr(dot + 1);
  if (!valid_utf8(ext)) {
    return std::nullopt;
  }
  std::string lower(ext);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

}  // namespace

namespace quillory {

bool extension_is(std::string_view path, std::string_view ext) {
  const auto lower = lower_extension(path);
  return lower && *lower == ext;
}

bool extension_in(std::string_view path, std::initializer_list<std::string_view> exts) {
  const auto lower = lower_extension(path);
  if (!lower) {
    return false;
  }
  for (std::string_view ext : exts) {
    if (*lower == ext) {
      return true;
    }
  }
  return false;
}

bool is_raw_extension(std::string_view path) {
  return extension_in(path, {"cr2", "cr3", "nef", "arw", "raf", "dng", "orf", "rw2", "raw", "pef",
                             "srw", "sr2", "nrw", "x3f", "3fr", "iiq"});
}

}  // namespace quillory
