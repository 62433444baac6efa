// An animation gives its first frame exactly as libwebp's own animation decoder shows it.
#include <gtest/gtest.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "core/decode/image_reader.h"
#include "tests/core/decode/fixture_encoders.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

using testing::ByteVec;

// The first canvas of libwebp's animation decoder, or nothing when it refuses the file.
std::optional<ByteVec> animation_decoder_first_canvas(const ByteVec& file) {
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  const WebPData data{file.data(), file.size()};
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                       WebPAnimDecoderDelete);
  WebPAnimInfo info;
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!decoder || WebPAnimDecoderGetInfo(decoder.get(), &info) == 0 ||
      WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0) {
    return std::nullopt;
  }
  return ByteVec(canvas, canvas + std::size_t{info.canvas_width} * info.canvas_height * 4);
}

struct Frame {
  ByteVec rgba;
  int width, height, left, top;
};

// A looping animation on a width x height canvas, its frames blended over what came before.
ByteVec encode_animation(int width, int height, const std::vector<Frame>& frames) {
  std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxNew(), WebPMuxDelete);
  WebPMuxSetCanvasSize(mux.get(), width, height);
  const WebPMuxAnimParams params{0xFF00FF00u, 0};
  WebPMuxSetAnimationParams(mux.get(), &params);
  for (const Frame& frame : frames) {
    std::uint8_t* bitstream = nullptr;
    const std::size_t size =
        WebPEncodeLosslessRGBA(frame.rgba.data(), frame.width, frame.height, frame.width * 4, &bitstream);
    WebPMuxFrameInfo info{};
    info.bitstream = {bitstream, size};
    info.x_offset = frame.left;
    info.y_offset = frame.top;
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_BLEND;
    EXPECT_EQ(WebPMuxPushFrame(mux.get(), &info, 1), WEBP_MUX_OK);
    WebPFree(bitstream);
  }
  WebPData assembled;
  WebPDataInit(&assembled);
  EXPECT_EQ(WebPMuxAssemble(mux.get(), &assembled), WEBP_MUX_OK);
  ByteVec out(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  return out;
}

TEST(WebPAnimation, AFirstFrameAtAnOffsetLiesOnAClearedCanvasUnblended) {
  // Half-transparent pixels show whether the frame was blended over the background colour.
  ByteVec first = testing::pattern_rgba(4, 3);
  for (std::size_t i = 3; i < first.size(); i += 8) first[i] = 0x80;
  const ByteVec file = encode_animation(10, 8, {{first, 4, 3, 2, 4}, {testing::pattern_rgba(10, 8), 10, 8, 0, 0}});

  const auto decoded = read_image(file);
  ASSERT_TRUE(decoded) << decoded.error().text();
  ASSERT_EQ(decoded->width, 10u);
  ASSERT_EQ(decoded->height, 8u);
  const auto expected = animation_decoder_first_canvas(file);
  ASSERT_TRUE(expected);
  EXPECT_EQ(decoded->pixels, *expected);
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return decoded->pixels.data() + (y * 10u + x) * 4; };
  EXPECT_EQ(at(0, 0)[3], 0) << "the canvas outside the first frame is transparent";
  EXPECT_EQ(at(2, 4)[3], 0x80) << "the first frame is not blended";
  EXPECT_EQ(at(2, 4)[0], first[0]);

  const auto cut = read_image(ByteVec(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() - 20)));
  ASSERT_FALSE(cut);
}

TEST(WebPAnimation, ARealAnimationMatchesTheAnimationDecoder) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  std::ifstream in(testing::real_fixtures_dir() / "webp-animated.webp", std::ios::binary);
  const ByteVec file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(file.empty());
  const auto decoded = read_image(file);
  ASSERT_TRUE(decoded) << decoded.error().text();
  const auto expected = animation_decoder_first_canvas(file);
  ASSERT_TRUE(expected);
  EXPECT_EQ(decoded->pixels, *expected);
}

}  // namespace
}  // namespace quillory
