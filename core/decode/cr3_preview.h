#pragma once
// The full-size JPEG preview of a Canon CR3 file, read from its own boxes: the RAW library
// refuses some files (newer bodies, files whose sensor data was stripped) that still carry it.
#include <optional>

#include "core/decode/media_decoder.h"

namespace quillory {

// The JPEG of the PRVW box in the file's preview box (the bytes point into the file), or none
// when the file is no CR3 or holds no such JPEG.
std::optional<Bytes> cr3_embedded_jpeg(Bytes bytes);

}  // namespace quillory
