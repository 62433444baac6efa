// BMP and the bitmaps inside ICO files, decoded here: uncompressed 1, 4, 8, 16, 24 and 32 bits
// per pixel, bit fields, and RLE4/RLE8.
#include <array>
#include <bit>
#include <vector>

#include "core/base/byte_window.h"
#include "core/decode/bmp_format.h"
#include "core/decode/image_signature.h"
#include "core/decode/pixel_budget.h"

namespace quillory {

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;
constexpr std::uint32_t kMaxEdge = 1u << 30;

struct Header {
  std::uint32_t header_size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: rows stored top first
  std::uint16_t bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t colours_used = 0;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  bool has_masks = false;
};

std::optional<Header> read_header(Bytes bytes) {
  const ByteWindow dib(bytes, ByteOrder::Little);
  Header h;
  const auto size = dib.u32(0);
  if (!size) {
    return std::nullopt;
  }
  h.header_size = *size;
  if (h.header_size == kDibCoreHeaderSize) {
    const auto w = dib.u16(4), ht = dib.u16(6), bits = dib.u16(10);
    if (!w || !ht || !bits) {
      return std::nullopt;
    }
    h.width = *w, h.height = static_cast<std::int16_t>(*ht), h.bits = *bits;
    return h;
  }
  if (h.header_size < kDibInfoHeaderSize) {
    return std::nullopt;
  }
  const auto w = dib.u32(4), ht = dib.u32(8);
  const auto bits = dib.u16(14);
  const auto compression = dib.u32(16), used = dib.u32(32);
  if (!w || !ht || !bits || !compression || !used) {
    return std::nullopt;
  }
  h.width = static_cast<std::int32_t>(*w);
  h.height = static_cast<std::int32_t>(*ht);
  h.bits = *bits;
  h.compression = *compression;
  h.colours_used = *used;
  if (h.compression == kBitfields || h.compression == kAlphaBitfields) {
    // Masks follow a 40-byte header, or sit inside the longer headers at the same place.
    const int count = h.compression == kAlphaBitfields || h.header_size >= 56 ? 4 : 3;
    for (int i = 0; i < count; ++i) {
      const auto mask = dib.u32(kDibInfoHeaderSize + 4 * static_cast<std::size_t>(i));
      if (!mask) {
        return std::nullopt;
      }
      h.masks[static_cast<std::size_t>(i)] = *mask;
    }
    h.has_masks = true;
  }
  return h;
}

std::uint8_t scale_masked(std::uint32_t value, std::uint32_t mask) {
  if (mask == 0) {
    return 0;
  }
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  return static_cast<std::uint8_t>(((value & mask) >> shift) * 255 / max);
}

struct Rgba {
  std::uint8_t r, g, b, a;
};

// Expands RLE8/RLE4 data into one palette index per pixel, bottom row first; pixels that the
// data skips keep index 0.
std::optional<std::vector<std::uint8_t>> expand_rle(Bytes data, std::uint32_t width,
                                                    std::uint32_t height, bool four_bit) {
  std::vector<std::uint8_t> indices(std::size_t{width} * height, 0);
  std::size_t pos = 0;
  std::uint32_t x = 0, y = 0;
  auto put = [&](std::uint8_t index) {
    if (x < width && y < height) {
      indices[std::size_t{y} * width + x] = index;
    }
    ++x;
  };
  while (pos + 1 < data.size() && y < height) {
    const std::uint8_t count = data[pos], value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) {
        put(four_bit ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      }
      continue;
    }
    if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      return indices;
    } else if (value == 2) {
      if (pos + 1 >= data.size()) {
        return std::nullopt;
      }
      x += data[pos], y += data[pos + 1];
      pos += 2;
    } else {
      const std::size_t bytes_used = four_bit ? (value + 1u) / 2 : value;
      if (pos + bytes_used > data.size()) {
        return std::nullopt;
      }
      for (unsigned i = 0; i < value; ++i) {
        const std::uint8_t byte = data[pos + (four_bit ? i / 2 : i)];
        put(four_bit ? static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
      }
      pos += (bytes_used + 1) & ~std::size_t{1};
    }
  }
  if (y < height) {
    return std::nullopt;
  }
  return indices;
}

std::string bad(const char* what) { return std::string("invalid BMP: ") + what; }

}  // namespace

CodecResult decode_dib(const DibSource& source, std::uint64_t limit) {
  const auto header = read_header(source.dib);
  if (!header) {
    return make_unexpected(bad("unreadable bitmap header"));
  }
  const Header& h = *header;
  std::int64_t rows = h.height < 0 ? -h.height : h.height;
  if (source.icon) {
    rows /= 2;
  }
  if (h.width <= 0 || rows <= 0 || h.width > kMaxEdge || rows > kMaxEdge) {
    return make_unexpected(bad("image size out of range"));
  }
  const auto width = static_cast<std::uint32_t>(h.width);
  const auto height = static_cast<std::uint32_t>(rows);
  const auto size = buffer_size_within(width, height, 4, limit);
  if (!size) {
    return make_unexpected(budget_exceeded_text(width, height, limit));
  }
  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  const bool fields = h.compression == kBitfields || h.compression == kAlphaBitfields;
  const bool bits_ok = (h.compression == kRgb && (h.bits == 1 || h.bits == 4 || h.bits == 8 ||
                                                  h.bits == 16 || h.bits == 24 || h.bits == 32)) ||
                       (h.compression == kRle8 && h.bits == 8) ||
                       (h.compression == kRle4 && h.bits == 4) ||
                       (fields && (h.bits == 16 || h.bits == 32));
  if (!bits_ok) {
    return make_unexpected(bad("unsupported bit depth or compression"));
  }

  // The palette follows the header (and the masks a 40-byte header is followed by).
  std::vector<Rgba> palette;
  std::uint64_t palette_at =
      h.header_size +
      (h.header_size == kDibInfoHeaderSize && h.has_masks ? (h.compression == kAlphaBitfields ? 16 : 12)
                                                          : 0);
  if (h.bits <= 8) {
    const std::uint32_t entry = h.header_size == kDibCoreHeaderSize ? 3 : 4;
    const std::uint32_t count =
        h.colours_used != 0 && h.colours_used < (1u << h.bits) ? h.colours_used : (1u << h.bits);
    const auto table = ByteWindow(source.dib).sub(palette_at, std::uint64_t{count} * entry);
    if (!table) {
      return make_unexpected(bad("palette runs past the end of the file"));
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* p = table->bytes().data() + std::size_t{i} * entry;
      palette.push_back({p[2], p[1], p[0], 255});
    }
    palette_at += std::uint64_t{count} * entry;
  }
  const std::uint64_t data_at = source.data_offset != 0 ? source.data_offset : palette_at;
  if (data_at > source.dib.size()) {
    return make_unexpected(bad("pixel data offset past the end of the file"));
  }
  const Bytes data = source.dib.subspan(static_cast<std::size_t>(data_at));
  const bool top_first = h.height < 0;
  const std::uint64_t stride = (std::uint64_t{width} * h.bits + 31) / 32 * 4;

  DecodedImage out;
  out.width = width;
  out.height = height;
  out.pixels.assign(*size, 0);
  auto pixel_at = [&](std::uint32_t x, std::uint32_t stored_row) {
    const std::uint32_t y = top_first ? stored_row : height - 1 - stored_row;
    return out.pixels.data() + (std::size_t{y} * width + x) * 4;
  };
  auto put_index = [&](std::uint8_t* p, std::uint32_t index) {
    const Rgba c = index < palette.size() ? palette[index] : Rgba{0, 0, 0, 255};
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
  };

  if (rle) {
    if (top_first) {
      return make_unexpected(bad("compressed bitmaps cannot be stored top first"));
    }
    const auto indices = expand_rle(data, width, height, h.compression == kRle4);
    if (!indices) {
      return make_unexpected(bad("compressed pixel data ends early"));
    }
    for (std::uint32_t row = 0; row < height; ++row) {
      for (std::uint32_t x = 0; x < width; ++x) {
        put_index(pixel_at(x, row), (*indices)[std::size_t{row} * width + x]);
      }
    }
    return out;
  }

  if (stride * height > data.size()) {
    return make_unexpected(bad("pixel data ends early"));
  }
  std::array<std::uint32_t, 4> masks = h.masks;
  if (!fields) {
    masks = h.bits == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                         : std::array<std::uint32_t, 4>{0xFF0000, 0x00FF00, 0x0000FF, 0};
  }
  bool any_alpha = false;
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* line = data.data() + stride * row;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = pixel_at(x, row);
      switch (h.bits) {
        case 1:
          put_index(p, (line[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 4:
          put_index(p, (line[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F);
          break;
        case 8:
          put_index(p, line[x]);
          break;
        case 24:
          p[0] = line[x * 3 + 2], p[1] = line[x * 3 + 1], p[2] = line[x * 3], p[3] = 255;
          break;
        default: {
          const std::uint32_t value =
              h.bits == 16 ? static_cast<std::uint32_t>(line[x * 2] | (line[x * 2 + 1] << 8))
                           : static_cast<std::uint32_t>(line[x * 4]) | (line[x * 4 + 1] << 8) |
                                 (line[x * 4 + 2] << 16) |
                                 (static_cast<std::uint32_t>(line[x * 4 + 3]) << 24);
          p[0] = scale_masked(value, masks[0]);
          p[1] = scale_masked(value, masks[1]);
          p[2] = scale_masked(value, masks[2]);
          // An icon's 32-bit bitmap keeps its alpha in the fourth byte without a mask.
          const std::uint32_t alpha_mask =
              masks[3] != 0 ? masks[3] : (source.icon && h.bits == 32 ? 0xFF000000u : 0u);
          p[3] = alpha_mask != 0 ? scale_masked(value, alpha_mask) : 255;
          any_alpha = any_alpha || (alpha_mask != 0 && p[3] != 0);
          break;
        }
      }
    }
  }
  if (!source.icon || any_alpha) {
    return out;
  }
  // An icon without alpha of its own takes transparency from its AND mask, when present.
  const std::uint64_t mask_stride = (std::uint64_t{width} + 31) / 32 * 4;
  const auto mask = ByteWindow(data).sub(stride * height, mask_stride * height);
  if (!mask) {
    return out;
  }
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* line = mask->bytes().data() + mask_stride * row;
    for (std::uint32_t x = 0; x < width; ++x) {
      if (((line[x / 8] >> (7 - x % 8)) & 1) != 0) {
        pixel_at(x, row)[3] = 0;
      }
    }
  }
  return out;
}

CodecResult decode_bmp(Bytes bytes, std::uint64_t limit) {
  if (!has_bmp_signature(bytes)) {
    return make_unexpected(bad("missing BM signature"));
  }
  const auto data_offset = ByteWindow(bytes, ByteOrder::Little).u32(10);
  if (!data_offset || *data_offset < kBmpFileHeaderSize) {
    return make_unexpected(bad("file header ends early"));
  }
  return decode_dib(
      {bytes.subspan(std::min(kBmpFileHeaderSize, bytes.size())), *data_offset - kBmpFileHeaderSize, false},
      limit);
}

// ICO files, decoded here: the largest entry, itself a PNG or a bitmap with an AND mask.
namespace {

constexpr std::uint16_t kMaxEntries = 256;

struct Entry {
  std::uint32_t edge_area = 0;
  std::uint16_t bits = 0;
  Bytes data;
};

std::string bad_ico(const char* what) { return std::string("invalid ICO: ") + what; }

}  // namespace

CodecResult decode_ico(Bytes bytes, std::uint64_t limit) {
  const ByteWindow file(bytes, ByteOrder::Little);
  const auto reserved = file.u16(0), type = file.u16(2), count = file.u16(kIcoCountOffset);
  if (!reserved || !type || !count) {
    return make_unexpected(bad_ico("directory ends early"));
  }
  if (*reserved != 0 || *type != 1 || *count == 0 || *count > kMaxEntries) {
    return make_unexpected(bad_ico("unexpected directory header"));
  }
  std::optional<Entry> best;
  for (std::uint16_t i = 0; i < *count; ++i) {
    const auto entry = file.sub(kIcoHeaderSize + std::size_t{i} * kIcoEntrySize, kIcoEntrySize);
    if (!entry) {
      return make_unexpected(bad_ico("directory ends early"));
    }
    const auto data = file.sub(*entry->u32(12), *entry->u32(8));
    if (!data) {
      continue;
    }
    const std::uint32_t w = ico_edge(*entry->u8(0)), h = ico_edge(*entry->u8(1));
    Entry candidate{w * h, *entry->u16(6), data->bytes()};
    if (!best || candidate.edge_area > best->edge_area ||
        (candidate.edge_area == best->edge_area && candidate.bits > best->bits)) {
      best = candidate;
    }
  }
  if (!best) {
    return make_unexpected(bad_ico("no entry lies inside the file"));
  }
  if (has_png_signature(best->data)) {
    return decode_png(best->data, limit);
  }
  return decode_dib({best->data, 0, true}, limit);
}

}  // namespace quillory
