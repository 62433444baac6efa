#pragma once
// Unsharp masking of the encoded bytes against each pixel's 3 × 3 mean (cut at the edges).
#include "core/decode/media_decoder.h"

namespace quillory {

// No effect on an image narrower or lower than 3 pixels. A negative amount softens (−1 gives the
// mean itself). Alpha is kept.
void sharpen(DecodedImage& image, float amount);

}  // namespace quillory
