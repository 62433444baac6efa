#include "core/actions/editor_preview.h"

#include <algorithm>

#include "core/decode/orient.h"
#include "core/decode/resample.h"

namespace quillory {

std::optional<DecodedImage> preview_fit_and_orient(DecodedImage image, std::uint32_t max_edge,
                                                   std::uint32_t orientation) {
  if (max_edge == 0) return std::nullopt;
  if (max_edge < std::max(image.width, image.height)) {
    const FittedSize fitted = fit_within(image.width, image.height, max_edge);
    image = resample(image, fitted.width, fitted.height, ResampleFilter::Lanczos3);
  }
  return orient_image(std::move(image), orientation);
}

ImageResult editor_preview_source(const DecodeSource& source, std::uint32_t max_edge) {
  // Decoded as stored and turned only after the shrink, so the long edge is bounded either way.
  ImageResult decoded =
      decode_source_file_preview(DecodeSource{source.root, source.path, 1}, std::max<std::uint32_t>(max_edge, 1));
  if (!decoded) return decoded;
  std::optional<DecodedImage> fitted = preview_fit_and_orient(std::move(*decoded), max_edge, source.orientation);
  if (!fitted) return make_unexpected(std::string("the editor preview needs a max edge of at least 1 px"));
  return std::move(*fitted);
}

std::vector<std::uint8_t> sized_pixels_reply(std::uint32_t width, std::uint32_t height,
                                             const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> reply;
  reply.reserve(8 + pixels.size());
  for (std::uint32_t value : {width, height}) {
    for (int shift = 0; shift < 32; shift += 8) reply.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  reply.insert(reply.end(), pixels.begin(), pixels.end());
  return reply;
}

}  // namespace quillory
