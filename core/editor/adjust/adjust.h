#pragma once
// One Adjust onto an RGBA8 image: nine per-pixel tone and colour steps in linear light, then an
// optional sharpening of the encoded bytes. Single precision in the order written, so that every
// computer and the interface's preview give the same bytes; alpha is never changed.
#include <cstdint>
#include <span>

#include "core/decode/media_decoder.h"
#include "core/editor/edit_stack.h"
#include "core/editor/render_stop.h"

namespace quillory {

// The per-pixel pass over the bytes of one row (whole 4-byte pixels), in place.
void adjust_pixel_kernel(std::span<std::uint8_t> row, const Adjust& adjust);

// The per-pixel pass over every row on the foreground compute pool, then the sharpening pass,
// also in rows there. Blocks until done; cannot fail. Once the stop is raised the rest of the
// work is skipped and the image is left half done, for the caller to discard.
DecodedImage adjust_apply(DecodedImage image, const Adjust& adjust, RenderStop stop = nullptr);

}  // namespace quillory
