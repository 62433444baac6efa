#pragma once
// The general image reader: JPEG, PNG, GIF, BMP, ICO, TIFF and WebP, the format recognised from
// the first bytes (never from a name), with one allocation limit per decode.
#include <cstdint>
#include <optional>
#include <string>

#include "core/decode/decoded_rows.h"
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
// A PNG or TIFF picture turned and brought down as `fit` asks while it is decoded, its rows fed
// to the resample as they come, so that the whole picture is never held: the pixels that
// decoding it whole, orient_image and resample make. The same refusals as the whole decode.
// None for what is decoded whole instead: a picture that fits already, an interlaced PNG, a TIFF
// in separate planes, of subsampled YCbCr samples or of tiles taller than kTallestFittedTiles,
// or one whose rows libtiff does not give out one by one as it gives whole strips.
std::optional<FittedResult> decode_png_fitted(Bytes bytes, FitRequest fit, std::uint64_t limit);
std::optional<FittedResult> decode_tiff_fitted(Bytes bytes, FitRequest fit, std::uint64_t limit);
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
