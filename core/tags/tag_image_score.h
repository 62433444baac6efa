#pragma once
// One picture's labels: encoded by the scene model and scored against the built-in labels.
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"
#include "core/tags/image_encoder.h"

namespace quillory {

struct TagScore {
  std::string label_id;
  float probability = 0.0f;
};

// At most four, best first; an empty list when no label reaches the threshold. The error is the
// encoder's text.
Result<std::vector<TagScore>, std::string> tag_image_score(ImageEncoder& encoder, const DecodedImage& image);

}  // namespace quillory
