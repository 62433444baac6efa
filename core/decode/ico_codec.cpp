// ICO files, decoded here: the largest entry, itself a PNG or a bitmap with an AND mask.
#include "core/decode/bmp_format.h"
#include "core/decode/byte_reader.h"

namespace quillory {

namespace {

constexpr std::uint16_t kMaxEntries = 256;

struct Entry {
  std::uint32_t edge_area = 0;
  std::uint16_t bits = 0;
  Bytes data;
};

std::string bad(const char* what) { return std::string("invalid ICO: ") + what; }

}  // namespace

CodecResult decode_ico(Bytes bytes, std::uint64_t limit) {
  const auto reserved = read_u16le(bytes, 0), type = read_u16le(bytes, 2),
             count = read_u16le(bytes, 4);
  if (!reserved || !type || !count) {
    return make_unexpected(bad("directory ends early"));
  }
  if (*reserved != 0 || *type != 1 || *count == 0 || *count > kMaxEntries) {
    return make_unexpected(bad("unexpected directory header"));
  }
  std::optional<Entry> best;
  for (std::uint16_t i = 0; i < *count; ++i) {
    const std::size_t at = 6 + std::size_t{i} * 16;
    const auto entry = sub_bytes(bytes, at, 16);
    const auto bits = read_u16le(bytes, at + 6);
    const auto length = read_u32le(bytes, at + 8), offset = read_u32le(bytes, at + 12);
    if (!entry || !bits || !length || !offset) {
      return make_unexpected(bad("directory ends early"));
    }
    const auto data = sub_bytes(bytes, *offset, *length);
    if (!data) {
      continue;
    }
    // A stored edge of 0 means 256.
    const std::uint32_t w = (*entry)[0] == 0 ? 256 : (*entry)[0];
    const std::uint32_t h = (*entry)[1] == 0 ? 256 : (*entry)[1];
    Entry candidate{w * h, *bits, *data};
    if (!best || candidate.edge_area > best->edge_area ||
        (candidate.edge_area == best->edge_area && candidate.bits > best->bits)) {
      best = candidate;
    }
  }
  if (!best) {
    return make_unexpected(bad("no entry lies inside the file"));
  }
  if (starts_with(best->data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
    return decode_png(best->data, limit);
  }
  return decode_dib({best->data, 0, true}, limit);
}

}  // namespace quillory
