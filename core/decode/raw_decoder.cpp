#include "core/decode/raw_decoder.h"

#include <algorithm>
#include <cmath>

#include "core/decode/byte_reader.h"
#include "core/decode/image_reader.h"
#include "core/decode/jpeg_scaled.h"
#include "core/decode/raw_extensions.h"

namespace quillory {
namespace {

// The X3F directory holds at most this many entries; more marks a file not worth walking.
constexpr std::uint32_t kX3fMostEntries = 64;
constexpr std::uint32_t kX3fJpegFormat = 18;
constexpr std::uint64_t kX3fImageDataOffset = 28;
// Preview and developed picture may differ this much in their proportions.
constexpr double kAspectTolerance = 0.02;

bool is_x3f(Bytes bytes) { return starts_with(bytes, {'F', 'O', 'V', 'b'}); }

bool has_tag(Bytes bytes, std::uint64_t offset, const char (&tag)[5]) {
  const auto at = sub_bytes(bytes, offset, 4);
  return at && (*at)[0] == tag[0] && (*at)[1] == tag[1] && (*at)[2] == tag[2] &&
         (*at)[3] == tag[3];
}

DecodeError from_bridge(const RawlinkError& error) {
  if (error.kind == RawlinkError::Kind::Failed) return DecodeError::failed(error.text());
  return DecodeError::unavailable(error.text());
}

bool same_proportions(const DecodedImage& preview, const RawlinkDimensions& developed) {
  const double developed_aspect = static_cast<double>(developed.width) / developed.height;
  const double preview_aspect = static_cast<double>(preview.width) / preview.height;
  return std::abs((preview_aspect - developed_aspect) / developed_aspect) <= kAspectTolerance;
}

}  // namespace

std::optional<Bytes> x3f_embedded_jpeg(Bytes bytes) {
  if (bytes.size() < 8) return std::nullopt;
  const std::uint64_t directory = *read_u32le(bytes, bytes.size() - 4);
  if (!has_tag(bytes, directory, "SECd")) return std::nullopt;
  const std::uint32_t count = read_u32le(bytes, directory + 8).value_or(0);
  if (count > kX3fMostEntries) return std::nullopt;

  std::optional<Bytes> best;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto entry = sub_bytes(bytes, directory + 12 + std::uint64_t{12} * i, 12);
    if (!entry) continue;
    if (!has_tag(*entry, 8, "IMAG") && !has_tag(*entry, 8, "IMA2")) continue;
    const std::uint64_t offset = *read_u32le(*entry, 0);
    const std::uint64_t length = *read_u32le(*entry, 4);
    if (length < 30 || !has_tag(bytes, offset, "SECi")) continue;
    if (read_u32le(bytes, offset + 12) != kX3fJpegFormat) continue;
    const auto data = sub_bytes(bytes, offset + kX3fImageDataOffset, length - kX3fImageDataOffset);
    if (!data || !starts_with(*data, {0xFF, 0xD8})) continue;
    if (!best || data->size() > best->size()) best = data;
  }
  return best;
}

std::optional<DecodedImage> raw_preview_image(const RawlinkBridge& bridge, Bytes bytes,
                                              std::uint32_t max_edge) {
  const auto jpeg = bridge.preview(bytes);
  if (!jpeg) return std::nullopt;
  if (starts_with(*jpeg, {0xFF, 0xD8, 0xFF})) {
    if (auto scaled = jpeg_decode_scaled(*jpeg, max_edge)) return std::move(scaled->image);
  }
  auto decoded = read_image(*jpeg);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

DecodeResult raw_decode_full(const RawlinkBridge& bridge, Bytes bytes) {
  if (is_x3f(bytes)) {
    if (const auto jpeg = x3f_embedded_jpeg(bytes)) {
      if (auto decoded = read_image(*jpeg)) return decoded;
    }
    return make_unexpected(DecodeError::failed("no extractable embedded preview in this x3f"));
  }
  auto developed = bridge.decode(bytes);
  if (developed) return std::move(*developed);
  // A file the bridge cannot develop may still carry a usable preview.
  if (const auto jpeg = bridge.preview(bytes)) {
    if (auto decoded = read_image(*jpeg)) return decoded;
  }
  return make_unexpected(from_bridge(developed.error()));
}

PreviewResult raw_decode_preview_sized(const RawlinkBridge& bridge, Bytes bytes,
                                       std::uint32_t max_edge) {
  if (!is_x3f(bytes)) {
    auto preview = raw_preview_image(bridge, bytes, max_edge);
    if (preview && std::max(preview->width, preview->height) >= max_edge) {
      const auto developed = bridge.dimensions(bytes);
      if (developed && developed->width != 0 && developed->height != 0 && preview->height != 0 &&
          same_proportions(*preview, *developed)) {
        return SizedPreview{std::move(*preview), developed->width, developed->height};
      }
    }
  }
  return with_own_size(raw_decode_full(bridge, bytes));
}

std::optional<SourceFormat> RawDecoder::probe(Bytes /*bytes*/, std::string_view path) const {
  if (is_raw_extension(path)) return SourceFormat::Raw;
  return std::nullopt;
}

DecodeResult RawDecoder::decode_full(Bytes bytes) const {
  return raw_decode_full(rawlink_process_bridge(), bytes);
}

DecodeResult RawDecoder::decode_preview(Bytes bytes, std::uint32_t max_edge) const {
  auto sized = decode_preview_sized(bytes, max_edge);
  if (!sized) return make_unexpected(std::move(sized.error()));
  return std::move(sized->image);
}

PreviewResult RawDecoder::decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const {
  return raw_decode_preview_sized(rawlink_process_bridge(), bytes, max_edge);
}

}  // namespace quillory
