#include "core/decode/image_header_size.h"

#include <fcntl.h>
#include <unistd.h>
#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/base/byte_window.h"
#include "core/decode/bmp_format.h"
#include "core/decode/decoded_rows.h"
#include "core/decode/image_signature.h"
#include "core/decode/extension.h"
#include "platform/files.h"

namespace quillory {
namespace {

// The head of the file that the signatures and the fixed-place headers are read from.
constexpr std::size_t kHeadSize = 64;
// A JPEG whose frame header does not come within this many segments is not walked further.
constexpr int kJpegMostSegments = 100'000;
// A header's claim is counted up to this many pixels a row, so that no product overflows.
constexpr std::uint64_t kMaxStoredPixels = std::uint64_t{1} << 24;

// Positional reads of one file; short reads past the end give false.
class HeaderFile {
 public:
  explicit HeaderFile(int fd) : fd_(fd) {}

  // Fills out from offset; false when the file ends first.
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Up to `length` bytes from offset 0.
  std::vector<std::uint8_t> prefix(std::size_t length) const {
    std::vector<std::uint8_t> bytes(length);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }

 private:
  int fd_;
};

std::optional<PictureSize> sized(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  return PictureSize{width, height};
}

// The frame header (SOFn) found by walking the marker segments.
std::optional<PictureSize> jpeg_size(const HeaderFile& file) {
  std::uint64_t pos = 2;
  std::array<std::uint8_t, 5> b{};
  const ByteWindow read_bytes(b);
  for (int segments = 0; segments < kJpegMostSegments; ++segments) {
    if (!file.read(pos, std::span(b).first(2)) || *read_bytes.u8(0) != 0xFF) return std::nullopt;
    const std::uint8_t marker = *read_bytes.u8(1);
    if (marker == 0xFF) {  // fill byte
      pos += 1;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length follows
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end or scan before any frame
    if (!file.read(pos + 2, std::span(b).first(2))) return std::nullopt;
    const std::uint32_t length = *read_bytes.u16(0);
    if (length < 2) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Sample precision, then the height and the width.
      if (!file.read(pos + 4, b)) return std::nullopt;
      return sized(*read_bytes.u16(3), *read_bytes.u16(1));
    }
    pos += 2 + length;
  }
  return std::nullopt;
}

std::optional<PictureSize> bmp_size(ByteWindow head) {
  const auto dib = head.with_order(ByteOrder::Little).sub(kBmpFileHeaderSize, kDibCoreHeaderSize);
  if (!dib) return std::nullopt;
  const std::uint32_t header_size = *dib->u32(0);
  if (header_size == kDibCoreHeaderSize) return sized(*dib->u16(4), *dib->u16(6));
  if (header_size < kDibInfoHeaderSize) return std::nullopt;
  const auto width = static_cast<std::int32_t>(*dib->u32(4));
  const auto height = static_cast<std::int32_t>(*dib->u32(8));  // negative: top-down rows
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(std::abs(height)));
}

// The largest picture of the icon directory.
std::optional<PictureSize> ico_size(const HeaderFile& file, ByteWindow head) {
  const auto count = head.with_order(ByteOrder::Little).u16(kIcoCountOffset);
  if (!count) return std::nullopt;
  std::optional<PictureSize> best;
  std::array<std::uint8_t, 2> edges{};
  const ByteWindow entry(edges);
  for (std::uint32_t i = 0; i < *count; ++i) {
    if (!file.read(kIcoHeaderSize + std::uint64_t{i} * kIcoEntrySize, edges)) return std::nullopt;
    const PictureSize size{ico_edge(*entry.u8(0)), ico_edge(*entry.u8(1))};
    if (!best || std::uint64_t{size.width} * size.height > std::uint64_t{best->width} * best->height) best = size;
  }
  return best;
}

// The SHORT or LONG values of the tags asked for in the first image file directory, classic
// TIFF or BigTIFF (whose offsets and counts are 64-bit and whose entries are 20 bytes long), and
// which of them are there at all (of another type, they are there without a value); of a tag of
// several values (bits per sample), the first. The walk ends once each has been found. None when
// the directory cannot be read.
template <std::size_t N>
struct TiffTags {
  std::array<std::optional<std::uint32_t>, N> values{};
  std::array<bool, N> present{};
};

template <std::size_t N>
std::optional<TiffTags<N>> tiff_values(const HeaderFile& file, ByteWindow head, const std::array<std::uint16_t, N>& tags) {
  const ByteOrder order = *head.u8(0) == 'I' ? ByteOrder::Little : ByteOrder::Big;
  const ByteWindow header = head.with_order(order);
  const bool big = header.u16(2) == 43;
  std::optional<std::uint64_t> ifd_offset = header.u32(4);
  if (big) ifd_offset = header.u64(8);
  if (!ifd_offset) return std::nullopt;
  const std::uint64_t ifd = *ifd_offset;
  const std::uint64_t count_bytes = big ? 8 : 2;
  const std::size_t entry_bytes = big ? 20 : 12;
  const std::size_t value_at = big ? 12 : 8;
  std::array<std::uint8_t, 20> b{};
  const ByteWindow read_bytes(b, order);
  if (!file.read(ifd, std::span(b).first(count_bytes))) return std::nullopt;
  const std::uint64_t entries = big ? *read_bytes.u64(0) : *read_bytes.u16(0);
  TiffTags<N> found;
  std::size_t count = 0;
  for (std::uint64_t i = 0; i < entries && count < N; ++i) {
    if (!file.read(ifd + count_bytes + i * entry_bytes, std::span(b).first(entry_bytes))) return std::nullopt;
    const std::uint32_t tag = *read_bytes.u16(0);
    const std::uint32_t type = *read_bytes.u16(2);
    for (std::size_t t = 0; t < N; ++t) {
      if (tag != tags[t] || found.present[t]) continue;
      found.present[t] = true;
      ++count;
      if (type != 3 && type != 4) continue;
      const std::uint64_t value_bytes = (big ? *read_bytes.u64(4) : *read_bytes.u32(4)) * (type == 3 ? 2 : 4);
      std::array<std::uint8_t, 4> first{};
      ByteWindow value = read_bytes.sub(value_at, 4).value();
      if (value_bytes > entry_bytes - value_at) {  // the values lie elsewhere, at the offset held here
        if (!file.read(big ? *read_bytes.u64(value_at) : *read_bytes.u32(value_at), first)) continue;
        value = ByteWindow(first, order);
      }
      if (type == 3) found.values[t] = value.u16(0);  // SHORT
      if (type == 4) found.values[t] = value.u32(0);  // LONG
    }
  }
  return found;
}

// ImageWidth and ImageLength of the first image file directory.
std::optional<PictureSize> tiff_size(const HeaderFile& file, ByteWindow head) {
  const auto tags = tiff_values<2>(file, head, {256, 257});
  if (!tags || !tags->values[0] || !tags->values[1]) return std::nullopt;
  return sized(*tags->values[0], *tags->values[1]);
}

// Neither in separate planes (PlanarConfiguration 2) nor of YCbCr samples (Photometric 6) other
// than in JPEG (Compression 7), which libjpeg hands out as RGB; its tiles (TileWidth, TileLength)
// when it has them, none when they are taller than a fitted decode takes. A tag of these that is
// there without a value read here leaves the file to the whole decode, as libtiff may read it.
std::optional<StoredTiles> tiff_rows_stream(const HeaderFile& file, ByteWindow head) {
  const auto tags = tiff_values<5>(file, head, {259, 262, 284, 322, 323});
  if (!tags) return std::nullopt;
  for (std::size_t t = 0; t < 5; ++t) {
    if (tags->present[t] && !tags->values[t]) return std::nullopt;
  }
  const auto [compression, photometric, planar, tile_width, tile_height] = tags->values;
  if (planar.value_or(1) == 2 || (photometric.value_or(0) == 6 && compression.value_or(1) != 7)) return std::nullopt;
  if (!tile_width && !tile_height) return StoredTiles{};
  if (!tile_width || !tile_height || *tile_height > kTallestFittedTiles) return std::nullopt;
  return StoredTiles{*tile_width, *tile_height};
}

// What a decode of the TIFF holds besides its RGBA pictures (see image_stored_bytes).
std::uint64_t tiff_stored_bytes(const HeaderFile& file, ByteWindow head) {
  const auto tags = tiff_values<8>(file, head, {256, 257, 258, 277, 278, 322, 323, 339});
  if (!tags) return 0;
  const auto [width, height, bits, samples, rows_per_strip, tile_width, tile_height, format] = tags->values;
  if (!width || !height) return 0;
  const auto at_most = [](std::uint32_t value, std::uint64_t most) { return std::min<std::uint64_t>(value, most); };
  // At most 64-bit samples, eight of them: more is no picture the decode reads.
  const std::uint64_t pixel_bytes = at_most(samples.value_or(1), 8) * at_most((bits.value_or(1) + 7) / 8, 8);
  const std::uint64_t row_bytes = at_most(*width, kMaxStoredPixels) * pixel_bytes;
  const bool floats = format == 3;
  if (tile_width || tile_height) {
    const StoredTiles tiles{tile_width.value_or(0), tile_height.value_or(0)};
    if (!tiles_fit_picture(tiles, *width, *height)) return 0;
    const std::uint64_t tile = at_most(tiles.width, kMaxStoredPixels) * at_most(tiles.height, kMaxStoredPixels) * pixel_bytes;
    return tile + (floats ? tiles.height * row_bytes : 0);
  }
  const std::uint64_t strip = std::min(rows_per_strip.value_or(*height), *height) * row_bytes;
  return strip + (floats ? *height * row_bytes : 0);
}

std::optional<PictureSize> webp_size(ByteWindow head) {
  int width = 0;
  int height = 0;
  if (WebPGetInfo(head.bytes().data(), head.size(), &width, &height) == 0) return std::nullopt;
  return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

// The IHDR chunk, which must come first, right after the signature.
std::optional<PictureSize> png_size(ByteWindow head) {
  if (!head.matches(12, "IH")) return std::nullopt;
  const auto width = head.u32(16), height = head.u32(20);
  if (!width || !height) return std::nullopt;
  return sized(*width, *height);
}

// The logical screen size that follows the signature.
std::optional<PictureSize> gif_size(ByteWindow head) {
  const auto screen = head.with_order(ByteOrder::Little);
  const auto width = screen.u16(6), height = screen.u16(8);
  if (!width || !height) return std::nullopt;
  return sized(*width, *height);
}

// The interlace method, the last byte of IHDR's data.
bool png_rows_stream(ByteWindow head) { return head.matches(12, "IH") && head.u8(28) == 0; }

}  // namespace

std::optional<PictureSize> image_header_size(const std::filesystem::path& folder, const std::filesystem::path& file) {
  if (is_raw_extension(file.native())) return std::nullopt;
  Result<platform::OpenedBelow, IoError> opened = platform::open_regular_below(folder, file);
  if (!opened) return std::nullopt;
  return image_header_size(opened->fd.get(), file);
}

std::optional<PictureSize> image_header_size(int fd, const std::filesystem::path& name) {
  if (is_raw_extension(name.native())) return std::nullopt;
  const HeaderFile file(fd);
  const std::vector<std::uint8_t> bytes = file.prefix(kHeadSize);
  const ByteWindow head(bytes);
  if (has_jpeg_signature(bytes)) return jpeg_size(file);
  if (has_png_signature(bytes)) return png_size(head);
  if (has_gif_signature(bytes)) return gif_size(head);
  if (has_bmp_signature(bytes)) return bmp_size(head);
  if (has_ico_signature(bytes)) return ico_size(file, head);
  if (has_tiff_signature(bytes)) return tiff_size(file, head);
  if (has_webp_signature(bytes)) return webp_size(head);
  return std::nullopt;
}

std::uint64_t image_stored_bytes(int fd, const std::filesystem::path& name) {
  if (is_raw_extension(name.native())) return 0;
  const HeaderFile file(fd);
  const std::vector<std::uint8_t> bytes = file.prefix(kHeadSize);
  return has_tiff_signature(bytes) ? tiff_stored_bytes(file, ByteWindow(bytes)) : 0;
}

std::optional<StoredTiles> image_rows_stream(int fd, const std::filesystem::path& name) {
  if (is_raw_extension(name.native())) return std::nullopt;
  const HeaderFile file(fd);
  const std::vector<std::uint8_t> bytes = file.prefix(kHeadSize);
  const ByteWindow head(bytes);
  if (has_png_signature(bytes)) return png_rows_stream(head) ? std::optional<StoredTiles>(StoredTiles{}) : std::nullopt;
  if (has_tiff_signature(bytes)) return tiff_rows_stream(file, head);
  return std::nullopt;
}

}  // namespace quillory
