#pragma once
// The EXIF orientation applied to decoded pixels; decoders never apply it themselves.
#include <cstdint>

#include "core/decode/media_decoder.h"

namespace quillory {

// 2 mirrors left-right, 3 rotates 180°, 4 mirrors top-bottom, 5 mirrors left-right then rotates
// 90° clockwise, 6 rotates 90° clockwise, 7 mirrors left-right then rotates 270° clockwise,
// 8 rotates 270° clockwise; any other value leaves the pixels as they are.
DecodedImage orient_image(DecodedImage image, std::uint32_t orientation);

}  // namespace quillory
