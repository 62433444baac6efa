#pragma once
// One asset of the tag scan, as it runs on a compute-pool thread: its 512-pixel thumbnail
// decoded and scored.
#include <string>
#include <variant>
#include <vector>

#include "core/decode/picture_file.h"
#include "core/tags/image_encoder.h"
#include "core/tags/tag_image_score.h"

namespace quillory {

struct TagDecodeFailed {
  std::string reason;  // the loader's text
};
struct TagEncodeFailed {
  std::string reason;  // the encoder's text
};

using TagOutcome = std::variant<std::vector<TagScore>, TagDecodeFailed, TagEncodeFailed>;

TagOutcome tag_thumbnail(const ImageLoader& loader, const std::string& thumbnail, ImageEncoder& encoder);

}  // namespace quillory
