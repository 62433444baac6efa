// The resampler works through the output in bands that each hold only the float rows their taps
// reach; the pictures it makes are the very ones it made from whole-picture float rows (the
// digests below were taken before the bands), wherever the bands fall.
#include "core/decode/resample.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quillory {
namespace {

DecodedImage noise(std::uint32_t width, std::uint32_t height) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{width} * height * 4), width, height};
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : image.pixels) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return image;
}

std::uint64_t digest(const DecodedImage& image) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::uint8_t byte : image.pixels) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

TEST(Resample, BandsMakeTheSamePictureAsWholeFloatRows) {
  const struct {
    std::uint32_t width, height, to_width, to_height;
    ResampleFilter filter;
    std::uint64_t digest;
  } cases[] = {
      {8192, 1024, 4096, 512, ResampleFilter::Lanczos3, 13599783719517925696ull},  // many bands of some dozen rows
      {3000, 2000, 2999, 1999, ResampleFilter::Triangle, 1053957528405020405ull},  // hardly reduced
      {300, 200, 4096, 2731, ResampleFilter::CatmullRom, 4294277635020374873ull},  // enlarged
      {6000, 40, 512, 3, ResampleFilter::Lanczos3, 4048816148023567708ull},  // one band
  };
  for (const auto& c : cases) {
    const DecodedImage out = resample(noise(c.width, c.height), c.to_width, c.to_height, c.filter);
    ASSERT_EQ(out.pixels.size(), std::size_t{c.to_width} * c.to_height * 4);
    EXPECT_EQ(digest(out), c.digest) << c.width << "x" << c.height << " to " << c.to_width << "x" << c.to_height;
  }
}

}  // namespace
}  // namespace quillory
