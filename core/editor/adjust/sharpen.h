#pragma once
// Unsharp masking of the encoded bytes against each pixel's 3 × 3 mean (cut at the edges).
#include "core/decode/media_decoder.h"
#include "core/editor/render_stop.h"

namespace quillory {

// No effect on an image narrower or lower than 3 pixels. A negative amount softens (−1 gives the
// mean itself). Alpha is kept. Rows run on the foreground pool; once the stop is raised the rest
// are skipped.
void sharpen(DecodedImage& image, float amount, RenderStop stop = nullptr);

}  // namespace quillory
