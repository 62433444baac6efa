#include "core/import/decode_memory.h"

#include <algorithm>
#include <cstring>

#include "core/base/byte_window.h"

namespace quillory {

namespace {

// A JPEG's preview decodes at 1/4 or 1/8 of each edge for photos of some megapixels; a quarter of
// the full buffer is a generous guess that still lets many run at once.
constexpr std::uint64_t kJpegShare = 4;
// libheif's YUV planes (1.5), its RGBA image (4), the copy handed over (4) and the turned one (4),
// rounded down: the buffers do not all live at once.
constexpr std::uint64_t kHeifBytesPerPixel = 12;
// The codec's own rows or planes beside the RGBA picture.
constexpr std::uint64_t kOtherBytesPerPixel = 8;
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 40;

}  // namespace

std::optional<PictureSize> heif_declared_size(Bytes bytes) {
  std::optional<PictureSize> largest;
  const ByteWindow window(bytes);
  constexpr char kType[] = "ispe";
  // The box's type is followed by a version and flags (4 bytes), then width and height.
  for (std::size_t at = 0; at + 16 <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, kType, 4) != 0) continue;
    const auto width = window.u32(at + 8), height = window.u32(at + 12);
    if (!width || !height || *width == 0 || *height == 0) continue;
    if (!largest || std::uint64_t{*width} * *height > std::uint64_t{largest->width} * largest->height) {
      largest = PictureSize{*width, *height};
    }
  }
  return largest;
}

std::uint64_t import_memory_estimate(SourceFormat format, std::uint64_t file_bytes, Bytes head,
                                     std::optional<PictureSize> header_size, std::uint64_t stored_bytes) {
  // Capped far beyond any budget, so that a header's claim cannot overflow the products below.
  const auto pixels = [](PictureSize size) { return std::min(std::uint64_t{size.width} * size.height, kMaxPixels); };
  if (format == SourceFormat::Heic || format == SourceFormat::Avif) {
    const auto declared = heif_declared_size(head);
    return file_bytes + (declared ? pixels(*declared) * kHeifBytesPerPixel : kUnknownDecodeBytes);
  }
  if (!header_size) return file_bytes + kUnknownDecodeBytes;
  if (format == SourceFormat::JpegPng && head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
    return file_bytes + pixels(*header_size) * 4 / kJpegShare;
  }
  return file_bytes + pixels(*header_size) * kOtherBytesPerPixel + stored_bytes;
}

}  // namespace quillory
