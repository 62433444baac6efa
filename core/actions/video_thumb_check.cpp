#include "core/actions/video_thumb_check.h"

#include <algorithm>

#include "core/decode/image_signature.h"
#include "core/decode/raster_codecs.h"

namespace quillory {

namespace {

std::string item_text(const VideoThumbPayload& item) {
  return "the video thumbnail of size " + std::to_string(item.size);
}

std::string pixels_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

std::optional<std::string> item_fault(const VideoThumbPayload& item) {
  if (item.size == 0 || item.size > kVideoThumbMaxEdge) {
    return item_text(item) + " is outside the thumbnail sizes 1 to " + std::to_string(kVideoThumbMaxEdge);
  }
  if (item.bytes.size() > kVideoThumbMaxBytes) {
    return item_text(item) + " holds " + std::to_string(item.bytes.size()) + " bytes, more than the " +
           std::to_string(kVideoThumbMaxBytes) + " a thumbnail may have";
  }
  const Bytes bytes(item.bytes.data(), item.bytes.size());
  if (!has_webp_signature(bytes)) return item_text(item) + " is not a WebP image";
  // Four bytes a pixel of the largest thumbnail there may be.
  constexpr std::uint64_t kLimit = std::uint64_t{4} * kVideoThumbMaxEdge * kVideoThumbMaxEdge;
  CodecResult decoded = decode_webp(bytes, kLimit);
  if (!decoded) return item_text(item) + " does not decode: " + decoded.error();
  if (std::max(decoded->width, decoded->height) > item.size) {
    return item_text(item) + " is " + pixels_text(decoded->width, decoded->height) + " pixels, longer than its size";
  }
  if (decoded->width != item.width || decoded->height != item.height) {
    return item_text(item) + " is " + pixels_text(decoded->width, decoded->height) + " pixels, not the " +
           pixels_text(item.width, item.height) + " it was sent as";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> video_thumbs_fault(std::span<const VideoThumbPayload> payload) {
  if (payload.size() > kVideoThumbMaxItems) {
    return std::to_string(payload.size()) + " video thumbnails were sent, more than the " +
           std::to_string(kVideoThumbMaxItems) + " one call may store";
  }
  for (const VideoThumbPayload& item : payload) {
    if (std::optional<std::string> fault = item_fault(item)) return fault;
  }
  return std::nullopt;
}

}  // namespace quillory
