#pragma once
// The editor's preview pixels: the original decoded (a JPEG at a reduced DCT scale when that
// still covers the wanted edge), shrunk to a maximum edge and turned upright.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/actions/asset_decode.h"

namespace quillory {

// Shrinks (Lanczos-3, never enlarges) so that the long edge is at most max_edge, then applies
// the orientation. None when max_edge is 0.
std::optional<DecodedImage> preview_fit_and_orient(DecodedImage image, std::uint32_t max_edge,
                                                   std::uint32_t orientation);

// The fitted, upright pixels of the source, or the read or decode error's text. Blocking.
ImageResult editor_preview_source(const DecodeSource& source, std::uint32_t max_edge);

// Width and height as unsigned 32-bit little-endian numbers, then `pixels` as they are: the
// raw reply of the editor's pixel commands.
std::vector<std::uint8_t> sized_pixels_reply(std::uint32_t width, std::uint32_t height,
                                             const std::vector<std::uint8_t>& pixels);

}  // namespace quillory
