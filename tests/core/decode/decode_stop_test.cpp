// A decode whose picture is no longer wanted (a cancelled import, a rendition the page dropped)
// stops at its next rows, tiles or bands: no more rows are made after the stop, and a decoder's
// loop gives up instead of finishing the picture.
#include "core/decode/decode_stop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <latch>
#include <optional>
#include <string>
#include <thread>

#include "core/decode/decode_threads.h"
#include "core/decode/decoded_rows.h"
#include "core/decode/image_reader.h"
#include "core/decode/jpeg_codec.h"
#include "core/decode/pixel_budget.h"
#include "tests/core/decode/fixture_encoders.h"

namespace quillory {
namespace {

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 480;
constexpr std::size_t kRun = 16;

TEST(DecodeStop, NoRowIsMadeAfterTheStopWholeOrBroughtDown) {
  for (const bool fitted : {false, true}) {
    SCOPED_TRACE(fitted ? "brought down" : "whole");
    std::atomic<bool> stop = false;
    const DecodeStopScope scope(&stop);
    DecodedRows rows = fitted ? DecodedRows::fitted(kWidth, kHeight, {48, 1}, fit_within(kWidth, kHeight, 48))
                              : DecodedRows::whole(kWidth, kHeight);
    std::size_t runs = 0;
    const bool filled = rows.fill(kRun, [&](std::uint8_t*, std::size_t, std::size_t) {
      if (++runs == 3) stop = true;
      return true;
    });
    EXPECT_FALSE(filled);
    EXPECT_EQ(runs, 3u) << "runs were made after the stop";
  }
}

TEST(DecodeStop, AParallelPassSkipsWhatIsLeftOnEveryThreadThatHelps) {
  constexpr std::size_t kItems = 20'000;
  std::atomic<bool> stop = false;
  const DecodeStopScope scope(&stop);
  std::atomic<std::size_t> ran = 0;
  decode_parallel_for(0, kItems, [&](std::size_t) {
    ++ran;
    stop = true;
  });
  // Only the items already running on some thread when the stop came.
  EXPECT_LT(ran.load(), 200u);
}

TEST(DecodeStop, EachRowDecoderGivesUpOnceStopped) {
  const testing::ByteVec rgba = testing::pattern_rgba(kWidth, kHeight);
  const testing::ByteVec jpeg = testing::encode_jpeg(kWidth, kHeight);
  const testing::ByteVec png = testing::encode_png(rgba, kWidth, kHeight);
  const testing::ByteVec tiled = testing::encode_tiff(rgba, kWidth, kHeight, {.tiled = true});
  std::atomic<bool> stop = true;
  const DecodeStopScope scope(&stop);
  EXPECT_FALSE(jpeg_decode_rgba(jpeg, 8, kReaderAllocationLimit));
  for (const auto& [name, fitted] :
       {std::pair{"png", decode_png_fitted(png, {48, 1}, kReaderAllocationLimit)},
        std::pair{"tiled tiff", decode_tiff_fitted(tiled, {48, 6}, kReaderAllocationLimit)}}) {
    // Left to the whole decode or failed, never a picture.
    EXPECT_FALSE(fitted && *fitted) << name << " was decoded to its end";
  }
  EXPECT_FALSE(decode_png(png, kReaderAllocationLimit));
  EXPECT_FALSE(decode_tiff(tiled, kReaderAllocationLimit));
  // Without a stop, the same files decode.
  const DecodeStopScope wanted(nullptr);
  EXPECT_TRUE(jpeg_decode_rgba(jpeg, 8, kReaderAllocationLimit));
  EXPECT_TRUE(*decode_png_fitted(png, {48, 1}, kReaderAllocationLimit));
}

// An interlaced file is read whole, pass after pass over every row: a stop that comes while its
// passes are being read ends the decode there, not once the last pass is in. The picture is
// large enough that its decode lasts many times the wait before the stop.
TEST(DecodeStop, AnInterlacedPngStopsBetweenTheRowsOfItsPasses) {
  constexpr std::uint32_t kEdge = 2048;
  const testing::ByteVec png = testing::encode_png_interlaced(testing::pattern_rgba(kEdge, kEdge), kEdge, kEdge);
  std::atomic<bool> stop = false;
  std::latch started(1);
  std::optional<CodecResult> decoded;
  std::thread decoding([&] {
    const DecodeStopScope scope(&stop);
    started.count_down();
    decoded = decode_png(png, kReaderAllocationLimit);
  });
  started.wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  stop = true;
  decoding.join();
  ASSERT_FALSE(*decoded) << "the passes were read to their end after the stop";
  EXPECT_EQ(decoded->error(), kDecodeStoppedText);
}

}  // namespace
}  // namespace quillory
