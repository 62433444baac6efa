#pragma once
// The text detector's input: the photo brought to sides that are multiples of 32 (the long side
// at most 960), as planes blue, green, red normalised with the model's constants.
#include <cstdint>
#include <vector>

#include "core/decode/media_decoder.h"

namespace quillory {

struct DetectorSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct DetectorInput {
  std::vector<float> tensor;  // 3 x height x width
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float ratio_w = 1.0f;  // width / source width
  float ratio_h = 1.0f;
};

inline constexpr std::uint32_t kDetectorMaxSide = 960;

DetectorSize detector_target_size(std::uint32_t width, std::uint32_t height);
// Plain averages over whole source pixels, for reductions on both sides (each block holds at
// least one pixel); halves round up.
DecodedImage block_average_reduce(const DecodedImage& image, std::uint32_t width, std::uint32_t height);
DetectorInput ocr_det_preprocess(const DecodedImage& image);

}  // namespace quillory
