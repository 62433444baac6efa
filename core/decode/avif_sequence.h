#pragma once
// The first frame of an AVIF file that libheif refuses, image sequences above all, through
// libavif.
#include <string>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"

namespace quillory {

// The first frame as RGBA, cut to the file's clean aperture and turned by its own rotation and
// mirror unless its EXIF orientation turns the picture (as libheif gives its pictures), within
// the HEIF edge and memory bounds; or libavif's reason.
Result<DecodedImage, std::string> avif_first_frame(Bytes bytes);

}  // namespace quillory
