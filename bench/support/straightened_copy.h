#pragma once
// The editor benchmarks' shared work: a 24 MP photo-like picture, the straightened copy made of
// it (exposure, a 5 degree turn, a 15 MP crop, JPEG 92) and the five-step vips chain that makes
// the same copy, one process per step with its intermediates beside the source.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/decode/media_decoder.h"
#include "core/process/captured_run.h"

namespace quillory::bench {

inline constexpr std::uint32_t kPhotoWidth = 6000;
inline constexpr std::uint32_t kPhotoHeight = 4000;
// A 5 degree turn of 6000 × 4000 makes a 6326 × 4508 canvas; the crop keeps 5000 × 3000 of its
// middle.
inline constexpr std::uint32_t kStraightenedX = 663, kStraightenedY = 754, kStraightenedW = 5000,
                               kStraightenedH = 3000;
inline constexpr float kStraightenedDegrees = 5.0f;
inline constexpr float kStraightenedExposure = 0.4f;  // a gain of 2^0.4 = 1.3195 in linear light

// Smooth light with fine texture, so that the JPEG codec meets a photo's amount of detail: grain
// of up to `grain` levels either way, drawn from `seed` (another seed, another picture).
inline DecodedImage photo_like(std::uint32_t seed = 1, int grain_levels = 8) {
  DecodedImage image;
  image.width = kPhotoWidth;
  image.height = kPhotoHeight;
  image.pixels.resize(std::size_t{kPhotoWidth} * kPhotoHeight * 4);
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < kPhotoHeight; ++y) {
    for (std::uint32_t x = 0; x < kPhotoWidth; ++x, at += 4) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>((seed >> 24) * std::uint32_t(2 * grain_levels) / 256) - grain_levels;
      image.pixels[at] = static_cast<std::uint8_t>(std::clamp(int(x * 200 / kPhotoWidth) + 30 + grain, 0, 255));
      image.pixels[at + 1] = static_cast<std::uint8_t>(std::clamp(int(y * 180 / kPhotoHeight) + 40 + grain, 0, 255));
      image.pixels[at + 2] =
          static_cast<std::uint8_t>(std::clamp(int((x + y) * 120 / (kPhotoWidth + kPhotoHeight)) + 60 + grain, 0, 255));
      image.pixels[at + 3] = 255;
    }
  }
  return image;
}

inline bool tool_run(const std::string& program, std::vector<std::string> args) {
  auto done = subprocess_run_captured({program, std::move(args)}, program, nullptr, std::chrono::minutes(5));
  return done && done->exit_code == 0;
}

// Linear light, the exposure's gain, back to sRGB, the turn, the crop written as JPEG 92.
inline bool vips_straightened_copy(const std::filesystem::path& source, const std::filesystem::path& out_jpeg) {
  const std::filesystem::path d = out_jpeg.parent_path();
  const std::string vips = "/usr/bin/vips";
  return tool_run(vips, {"colourspace", source, d / "s-lin.v", "scrgb"}) &&
         tool_run(vips, {"linear", d / "s-lin.v", d / "s-gain.v", "1.3195", "0"}) &&
         tool_run(vips, {"colourspace", d / "s-gain.v", d / "s-srgb.v", "srgb"}) &&
         tool_run(vips, {"rotate", d / "s-srgb.v", d / "s-rot.v", "5"}) &&
         tool_run(vips, {"extract_area", d / "s-rot.v", out_jpeg.string() + "[Q=92]", std::to_string(kStraightenedX),
                         std::to_string(kStraightenedY), std::to_string(kStraightenedW), std::to_string(kStraightenedH)});
}

}  // namespace quillory::bench
