// The resampler works through the picture a few rows at a time, keeping only the float rows the
// output still needs; the pictures it makes are the very ones it made from whole-picture float
// rows (the digests below were taken before it worked in parts), wherever the parts fall.
#include "core/decode/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/decode/orient.h"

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

// Fed a few rows at a time and turned on the way, the picture is the very one that turning the
// whole picture and then resampling it makes: for every orientation (the ones that exchange the
// edges make the output a column at a time), reduced, hardly reduced and enlarged, fed in runs
// that do not line up with the steps it works in, or made run by run beside the resample, with
// more rows than its ring of kept lines holds.
TEST(StreamedResample, MakesWhatTurningAndResamplingTheWholePictureMakes) {
  const struct {
    std::uint32_t width, height, to_width, to_height;
    ResampleFilter filter;
  } cases[] = {
      {600, 3000, 61, 297, ResampleFilter::Lanczos3},
      {1300, 900, 899, 1299, ResampleFilter::Triangle},
      {40, 70, 301, 113, ResampleFilter::CatmullRom},
      {2000, 3, 5, 1, ResampleFilter::Lanczos3},
  };
  for (const auto& c : cases) {
    const DecodedImage picture = noise(c.width, c.height);
    const std::size_t row_bytes = std::size_t{c.width} * 4;
    for (std::uint32_t orientation = 1; orientation <= 8; ++orientation) {
      const DecodedImage expected = resample(orient_image(picture, orientation), c.to_width, c.to_height, c.filter);
      for (const bool produced : {false, true}) {
        StreamedResample stream(c.width, c.height, orientation, c.to_width, c.to_height, c.filter);
        if (produced) {
          const bool fed = stream.feed_from(37, [&](std::uint8_t* rows, std::size_t first, std::size_t count) {
            std::copy_n(picture.pixels.data() + first * row_bytes, count * row_bytes, rows);
            return true;
          });
          EXPECT_TRUE(fed);
        } else {
          for (std::size_t y = 0, run = 1; y < c.height; y += run, run = run * 3 % 37 + 1) {
            run = std::min<std::size_t>(run, c.height - y);
            stream.feed(picture.pixels.data() + y * row_bytes, run);
          }
        }
        const DecodedImage streamed = stream.finish();
        EXPECT_EQ(streamed.width, c.to_width);
        EXPECT_EQ(streamed.height, c.to_height);
        EXPECT_TRUE(streamed.pixels == expected.pixels) << c.width << "x" << c.height << " to " << c.to_width << "x"
                                                        << c.to_height << ", orientation " << orientation
                                                        << (produced ? ", made beside" : ", fed");
      }
    }
  }
}

// A run that cannot be made ends the feeding.
TEST(StreamedResample, StopsWhereARunCannotBeMade) {
  StreamedResample stream(1200, 1000, 1, 120, 100, ResampleFilter::Lanczos3);
  std::size_t asked = 0;
  EXPECT_FALSE(stream.feed_from(100, [&](std::uint8_t*, std::size_t first, std::size_t) {
    ++asked;
    return first < 300;
  }));
  EXPECT_EQ(asked, 4u);
}

// A block of `bytes` full of 0xFF, freed: the allocator hands it to the next block of its size.
void leave_freed_block(std::size_t bytes) {
  auto* block = static_cast<std::uint8_t*>(::operator new(bytes));
  std::memset(block, 0xFF, bytes);
  ::operator delete(block);
}

// Finished before every row was fed, the lines no rows made read as zeros, never as what their
// storage held before (a block just freed of the same size, full of 0xFF, is what it is given).
TEST(StreamedResample, LinesThatNoRowsMadeReadAsZeros) {
  const DecodedImage picture = noise(400, 300);
  for (const std::uint32_t orientation : {1u, 6u}) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const std::uint32_t to_width = orientation == 6 ? 30 : 40;
    const std::uint32_t to_height = orientation == 6 ? 40 : 30;
    leave_freed_block(std::size_t{to_width} * to_height * 4);
    StreamedResample stream(400, 300, orientation, to_width, to_height, ResampleFilter::Lanczos3);
    stream.feed(picture.pixels.data(), 150);
    const DecodedImage half = stream.finish();
    // The stored rows' last half makes the last output rows upright, the first columns turned.
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
      return half.pixels.data() + (std::size_t{y} * to_width + x) * 4;
    };
    const std::uint8_t* unmade = orientation == 6 ? pixel(0, to_height - 1) : pixel(to_width - 1, to_height - 1);
    EXPECT_TRUE(std::all_of(unmade, unmade + 4, [](std::uint8_t v) { return v == 0; }));
    EXPECT_FALSE(std::all_of(half.pixels.begin(), half.pixels.end(), [](std::uint8_t v) { return v == 0; }));
  }
}

}  // namespace
}  // namespace quillory
