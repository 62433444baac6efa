#pragma once
// Walking the child boxes of one box payload. A child's header is a 32-bit size and a 4-byte
// type; size 1 means a 64-bit size follows, size 0 means "to the end of the payload". A child
// that claims more than its parent holds, or less than its own header, ends the walk of that
// level; what was visited before it stands.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/byte_window.h"

namespace quillory::quicktime {

struct Box {
  std::string_view type;  // 4 bytes, pointing into the parent's bytes
  ByteWindow payload;

  // The type read as a big-endian 32-bit number (metadata items are numbered this way).
  [[nodiscard]] std::uint32_t type_code() const {
    std::uint32_t code = 0;
    for (const char c : type) code = (code << 8) | static_cast<std::uint8_t>(c);
    return code;
  }
};

// The child starting at offset in parent and the offset just past it, or none when no
// well-formed child starts there.
struct BoxAt {
  Box box;
  std::size_t end = 0;
};
std::optional<BoxAt> box_at(const ByteWindow& parent, std::size_t offset);

// Calls visit(box) for each child in order while it returns true.
template <class Visit>
void for_each_child(const ByteWindow& parent, Visit&& visit) {
  std::size_t offset = 0;
  while (const auto child = box_at(parent, offset)) {
    if (!visit(child->box)) return;
    offset = child->end;
  }
}

// The payload of the first child of the given type.
std::optional<ByteWindow> first_child(const ByteWindow& parent, std::string_view type);

}  // namespace quillory::quicktime
