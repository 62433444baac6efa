#pragma once
// A picture of an original for a web view that cannot decode the file itself (HEIC, TIFF, RAW,
// JPEG XL): decoded through the program's own decoders, turned upright, brought down to the
// size it is shown at and encoded as WebP, so that the viewer shows it sharp instead of its
// 512-pixel thumbnail.
#include <cstdint>
#include <string>
#include <vector>

#include "core/actions/asset_decode.h"
#include "core/base/result.h"

namespace quillory {

// The longest edge a rendition is asked for; the largest screens shown at twice their size.
inline constexpr std::uint32_t kRenditionMaxEdge = 8192;

// The WebP bytes of the upright picture at most max_edge on its longer edge (never enlarged);
// the failure is the reading or decoding text. Blocking.
Result<std::vector<std::uint8_t>, std::string> asset_rendition_blocking(const DecodeSource& source,
                                                                        std::uint32_t max_edge);

}  // namespace quillory
