#pragma once
// The scene model's input: the image scaled so that its shorter side is 224 (Catmull-Rom),
// the centre 224 x 224 cut out, and each channel normalised with the model's constants, in
// planes R, G, B.
#include <cstdint>
#include <vector>

#include "core/decode/media_decoder.h"

namespace quillory {

inline constexpr std::uint32_t kClipSide = 224;
inline constexpr std::size_t kClipInputValues = 3 * kClipSide * kClipSide;

struct ClipLayout {
  std::uint32_t width = 0;  // the scaled size, each side at least 224
  std::uint32_t height = 0;
  std::uint32_t left = 0;  // the crop's offset in the scaled image
  std::uint32_t top = 0;
};

// The layout for a source of this size (at least 1 x 1).
ClipLayout clip_layout(std::uint32_t width, std::uint32_t height);

// Exactly kClipInputValues floats; an empty image gives the normalised black tensor.
std::vector<float> clip_preprocess(const DecodedImage& image);

}  // namespace quillory
