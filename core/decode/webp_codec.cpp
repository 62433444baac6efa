// WebP through libwebp; an animation gives its first frame.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "core/decode/pixel_budget.h"
#include "core/decode/raster_codecs.h"

namespace quillory {

namespace {

std::string status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "WebP decoder ran out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid WebP decoding parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "corrupt WebP bitstream";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported WebP feature";
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "WebP data ends early";
    default:
      return "WebP decoding failed";
  }
}

struct AnimDecoderFree {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

CodecResult first_animation_frame(Bytes bytes, std::size_t size, std::uint32_t width,
                                  std::uint32_t height) {
  WebPAnimDecoderOptions options;
  if (WebPAnimDecoderOptionsInit(&options) == 0) {
    return make_unexpected(std::string("WebP animation decoder unavailable"));
  }
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPAnimDecoder, AnimDecoderFree> decoder(WebPAnimDecoderNew(&data, &options));
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!decoder || WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) == 0) {
    return make_unexpected(std::string("corrupt WebP animation"));
  }
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.pixels.assign(frame, frame + size);
  return out;
}

}  // namespace

CodecResult decode_webp(Bytes bytes, std::uint64_t limit) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (status != VP8_STATUS_OK) {
    return make_unexpected(status_text(status));
  }
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  const auto size = buffer_size_within(width, height, 4, limit);
  if (!size) {
    return make_unexpected(budget_exceeded_text(width, height, limit));
  }
  if (features.has_animation != 0) {
    return first_animation_frame(bytes, *size, width, height);
  }
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.pixels.assign(*size, 0);
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.pixels.data(), out.pixels.size(),
                         static_cast<int>(width * 4)) == nullptr) {
    return make_unexpected(std::string("corrupt WebP bitstream"));
  }
  return out;
}

}  // namespace quillory
