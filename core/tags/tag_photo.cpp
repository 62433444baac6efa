#include "core/tags/tag_photo.h"

namespace quillory {

TagOutcome tag_thumbnail(const ImageLoader& loader, const std::string& thumbnail, ImageEncoder& encoder) {
  // Thumbnails are written upright.
  auto image = loader.load(thumbnail, 1);
  if (!image) return TagDecodeFailed{std::move(image.error())};
  auto scores = tag_image_score(encoder, *image);
  if (!scores) return TagEncodeFailed{std::move(scores.error())};
  return std::move(*scores);
}

}  // namespace quillory
