// ICO files, decoded here: the largest entry, itself a PNG or a bitmap with an AND mask.
#include "core/base/byte_window.h"
#include "core/decode/bmp_format.h"
#include "core/decode/ico_format.h"
#include "core/decode/image_signature.h"

namespace quillory {

namespace {

// Chooses one picture from the directory and hands its bytes to the PNG or DIB decoder. The choice
// rests only on the edges and bit counts the directory states, before any picture is decoded. The
// chosen decoder's result is returned as it is, so a failure there does not fall back to another
// entry.
constexpr std::uint16_t kMaxEntries = 256;

struct Entry {
  std::uint32_t edge_area = 0;
  std::uint16_t bits = 0;
  Bytes data;
};

std::string bad(const char* what) { return std::string("invalid ICO: ") + what; }

}  // namespace

CodecResult decode_ico(Bytes bytes, std::uint64_t limit) {
  const ByteWindow file(bytes, ByteOrder::Little);
  const auto reserved = file.u16(0), type = file.u16(2), count = file.u16(kIcoCountOffset);
  if (!reserved || !type || !count) {
    return make_unexpected(bad("directory ends early"));
  }
  if (*reserved != 0 || *type != 1 || *count == 0 || *count > kMaxEntries) {
    return make_unexpected(bad("unexpected directory header"));
  }
  std::optional<Entry> best;
  for (std::uint16_t i = 0; i < *count; ++i) {
    const auto entry = file.sub(kIcoHeaderSize + std::size_t{i} * kIcoEntrySize, kIcoEntrySize);
    if (!entry) {
      return make_unexpected(bad("directory ends early"));
    }
    // The entry window is exactly 16 bytes, so these fixed-place reads cannot run past it.
    const auto data = file.sub(*entry->u32(12), *entry->u32(8));
    if (!data) {
      // One entry pointing outside the file does not spoil the others.
      continue;
    }
    const std::uint32_t w = ico_edge(*entry->u8(0)), h = ico_edge(*entry->u8(1));
    Entry candidate{w * h, *entry->u16(6), data->bytes()};
    // Stored edges 0 and 0 give 256 * 256 = 65536, beating 48 * 48 = 2304; on equal area and bits
    // the earlier entry stays.
    if (!best || candidate.edge_area > best->edge_area ||
        (candidate.edge_area == best->edge_area && candidate.bits > best->bits)) {
      best = candidate;
    }
  }
  if (!best) {
    return make_unexpected(bad("no entry lies inside the file"));
  }
  if (has_png_signature(best->data)) {
    return decode_png(best->data, limit);
  }
  return decode_dib({best->data, 0, true}, limit);
}

}  // namespace quillory
