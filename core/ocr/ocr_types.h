#pragma once
// What text recognition answers for one photo, and the error of its engine and model runners.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillory {

// Corners top-left, top-right, bottom-right, bottom-left, each x then y, in pixels of the
// upright photo that was read.
using Quad = std::array<float, 8>;

struct OcrLine {
  std::string text;
  Quad quad{};
  float confidence = 0.0f;
};

struct OcrResult {
  std::vector<OcrLine> lines;  // reading order; none when the photo holds no readable text
  std::uint32_t source_w = 0;
  std::uint32_t source_h = 0;
};

struct OcrError {
  enum class Kind { Detection, Recognition, Load };
  Kind kind = Kind::Detection;
  std::string text;
  std::string message() const;
};

}  // namespace quillory
