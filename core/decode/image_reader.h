#pragma once
// The general image reader: JPEG, PNG, GIF, BMP, ICO, TIFF and WebP, the format recognised from
// the first bytes (never from a name), with one allocation limit per decode.
#include "core/decode/media_decoder.h"
#include "core/decode/pixel_budget.h"

namespace quillory {

// Codec failures (unrecognised content, corrupt data, the limit passed) come back as Codec.
DecodeResult read_image(Bytes bytes, std::uint64_t limit = kReaderAllocationLimit);

}  // namespace quillory
