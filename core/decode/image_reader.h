#pragma once
// The general image reader: JPEG, PNG, GIF, BMP, ICO, TIFF and WebP, the format recognised from
// the first bytes (never from a name), with one allocation limit per decode.
#include <cstdint>
#include <string>

#include "core/decode/media_decoder.h"
#include "core/decode/pixel_budget.h"

namespace quillory {

// Codec failures (unrecognised content, corrupt data, the limit passed) come back as Codec.
DecodeResult read_image(Bytes bytes, std::uint64_t limit = kReaderAllocationLimit);

// One function per raster format of the general image reader: bytes of that format to RGBA, or
// the codec's failure text. Each refuses, before allocating pixels, a picture whose buffers would
// pass limit bytes.
using CodecResult = Result<DecodedImage, std::string>;

CodecResult decode_png(Bytes bytes, std::uint64_t limit);
CodecResult decode_gif(Bytes bytes, std::uint64_t limit);
CodecResult decode_tiff(Bytes bytes, std::uint64_t limit);
CodecResult decode_webp(Bytes bytes, std::uint64_t limit);
// A still WebP scaled inside the decoder to fit max_edge (0: full size), with its source size;
// an animation gives its first frame at full size.
Result<SizedPreview, std::string> decode_webp_preview(Bytes bytes, std::uint32_t max_edge,
                                                      std::uint64_t limit);
CodecResult decode_bmp(Bytes bytes, std::uint64_t limit);
CodecResult decode_ico(Bytes bytes, std::uint64_t limit);
// An 8-bit RGBA PAM image, as ffmpeg writes a video frame for the program.
CodecResult decode_pam(Bytes bytes, std::uint64_t limit);

}  // namespace quillory
