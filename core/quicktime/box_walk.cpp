/*
 * Decodes one box header at a given offset and checks its claimed size against the bytes left in
 * the parent. Each accepted box ends past its own start, so a walk that continues from that end
 * always advances and stops.
 */
#include "core/quicktime/box_walk.h"

namespace quillory::quicktime {

namespace {
constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kLargeHeaderBytes = 16;
}  // namespace

std::optional<BoxAt> box_at(const ByteWindow& parent, std::size_t offset) {
  const auto rest = parent.from(offset);
  if (!rest || rest->size() < kHeaderBytes) return std::nullopt;
  const std::uint64_t size32 = *rest->u32(0);
  std::uint64_t size = size32;
  std::size_t header = kHeaderBytes;
  if (size32 == 1) {
    const auto large = rest->u64(kHeaderBytes);
    if (!large) return std::nullopt;
    // The 64-bit size counts from the box's start and so includes all 16 header bytes.
    size = *large;
    header = kLargeHeaderBytes;
  } else if (size32 == 0) {
    size = rest->size();
  }
  // Sizes include the header: size 24 at offset 8 gives a 16-byte payload and end 32. The check
  // also keeps the subtraction below from wrapping.
  if (size < header || size > rest->size()) return std::nullopt;
  const auto length = static_cast<std::size_t>(size);
  const auto payload = rest->sub(header, length - header);
  const auto end = checked_add(offset, length);
  if (!payload || !end) return std::nullopt;
  const auto type_bytes = rest->bytes().subspan(4, 4);
  const std::string_view type(reinterpret_cast<const char*>(type_bytes.data()), type_bytes.size());
  return BoxAt{Box{type, *payload}, *end};
}

std::optional<ByteWindow> first_child(const ByteWindow& parent, std::string_view type) {
  std::optional<ByteWindow> found;
  for_each_child(parent, [&](const Box& box) {
    if (box.type != type) return true;
    found = box.payload;
    return false;
  });
  return found;
}

}  // namespace quillory::quicktime
