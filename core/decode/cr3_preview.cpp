#include "core/decode/cr3_preview.h"

#include <string_view>

#include "core/base/byte_window.h"
#include "core/quicktime/box_walk.h"

namespace quillory {
namespace {

using namespace std::string_view_literals;

// The top-level uuid box that holds the PRVW box.
constexpr std::string_view kPreviewUuid = "\xea\xf4\x2b\x5e\x1c\x98\x4b\x88\xb9\xfb\xb7\xdc\x40\x6e\x4d\x16"sv;
// The identifier and 8 bytes of its own lie before the PRVW box.
constexpr std::size_t kPrvwStart = 24;
// PRVW: 4 unknown bytes, 2, width 2, height 2, 2, the JPEG's length 4, then the JPEG.
constexpr std::size_t kJpegLengthAt = 12;
constexpr std::size_t kJpegAt = 16;

}  // namespace

std::optional<Bytes> cr3_embedded_jpeg(Bytes bytes) {
  const ByteWindow file(bytes);
  const auto ftyp = quicktime::box_at(file, 0);
  if (!ftyp || ftyp->box.type != "ftyp" || !ftyp->box.payload.matches(0, "crx ")) return std::nullopt;
  std::optional<Bytes> found;
  quicktime::for_each_child(file, [&](const quicktime::Box& box) {
    if (box.type != "uuid" || !box.payload.matches(0, kPreviewUuid)) return true;
    const auto inner = box.payload.from(kPrvwStart);
    const auto prvw = inner ? quicktime::first_child(*inner, "PRVW") : std::nullopt;
    const auto length = prvw ? prvw->u32(kJpegLengthAt) : std::nullopt;
    const auto jpeg = length ? prvw->sub(kJpegAt, *length) : std::nullopt;
    if (jpeg && jpeg->matches(0, "\xFF\xD8\xFF"sv)) found = jpeg->bytes();
    return false;
  });
  return found;
}

}  // namespace quillory
