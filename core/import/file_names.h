#pragma once
// Names the import gives files and folders: safe on every file system the library may be
// copied to, at most 255 bytes per component, and distinct from the names already taken in
// the destination folder (letter case ignored, as case-insensitive volumes would).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

inline constexpr std::size_t kMaxNameBytes = 255;

// Characters that Windows forbids and control characters become "_", trailing dots and spaces
// go, an empty result is "Untitled", and a reserved device stem (CON, COM1, ...) gains "_".
// The input is valid UTF-8.
std::string import_name_sanitize(std::string_view name);

struct NameParts {
  std::string_view stem;
  std::string_view extension;  // without the dot; empty when the name has none
};
// The extension follows the last "."; ".hidden" and ".." have none.
NameParts split_name(std::string_view name);

// stem + " (n)" + "." + extension (n = 0: no suffix), cut at a UTF-8 boundary so that the
// whole stays within kMaxNameBytes; the suffix and the extension are kept.
std::string name_with_collision_suffix(std::string_view name, std::uint32_t n);

// The longest prefix of at most `max_bytes` that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// Full Unicode lower case; invalid sequences become U+FFFD first.
std::string unicode_lower(std::string_view text);

}  // namespace quillory
