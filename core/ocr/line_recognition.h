#pragma once
// One detected line, straightened and read: the perspective cut of the line out of the photo,
// the recogniser's input, and the greedy decoding of its per-step class probabilities with the
// character dictionary the model carries.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"
#include "core/ocr/ocr_types.h"

namespace quillory {

inline constexpr std::uint32_t kRecognizerHeight = 48;
inline constexpr std::uint32_t kRecognizerMinWidth = 320;
inline constexpr std::uint32_t kRecognizerMaxWidth = 4096;

// The straightened line image (at least 1 x 1); lines at least 1.5 times as tall as wide are
// turned a quarter counter-clockwise so that they read left to right.
DecodedImage ocr_line_crop(const DecodedImage& photo, const Quad& quad);

struct RecognizerInput {
  std::vector<float> tensor;  // 3 x 48 x padded_width, right-padded with zeros
  std::uint32_t width = 0;    // the resized line's width
  std::uint32_t padded_width = 0;
};
RecognizerInput ocr_rec_preprocess(const DecodedImage& line);

struct LineReading {
  std::string text;
  float confidence = 0.0f;
};

// None when no character was emitted; the error is the recogniser's message.
Result<std::optional<LineReading>, std::string> ctc_greedy_decode(std::span<const float> values, std::size_t steps,
                                                                  std::size_t classes,
                                                                  const std::vector<std::string>& dictionary);

// "", the metadata's lines, then " ".
std::vector<std::string> ocr_dictionary_from_metadata(std::string_view metadata);

}  // namespace quillory
