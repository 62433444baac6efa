// WebP through libwebp; an animation gives its first frame.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "core/decode/pixel_budget.h"
#include "core/decode/image_reader.h"
#include "core/decode/resample.h"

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

struct DemuxFree {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// The first frame of an animation as the animation decoder would give it (a cleared canvas and
// the frame at its offset, a first frame is never blended), decoded straight into the one
// canvas: the animation decoder holds two canvases of its own, so with the copy out of it a
// large animation took three canvases at once.
CodecResult first_animation_frame(Bytes bytes, std::size_t size, std::uint32_t width,
                                  std::uint32_t height) {
  const WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPDemuxer, DemuxFree> demux(WebPDemux(&data));
  WebPIterator frame;
  if (!demux || WebPDemuxGetFrame(demux.get(), 1, &frame) == 0) {
    return make_unexpected(std::string("corrupt WebP animation"));
  }
  const WebPData fragment = frame.fragment;
  const auto left = static_cast<std::uint32_t>(frame.x_offset);
  const auto top = static_cast<std::uint32_t>(frame.y_offset);
  const auto frame_width = static_cast<std::uint32_t>(frame.width);
  const auto frame_height = static_cast<std::uint32_t>(frame.height);
  WebPDemuxReleaseIterator(&frame);
  if (WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH) != width ||
      WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT) != height || left > width ||
      top > height || frame_width > width - left || frame_height > height - top) {
    return make_unexpected(std::string("corrupt WebP animation"));
  }
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.pixels.assign(size, 0);
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) {
    return make_unexpected(std::string("WebP decoder unavailable"));
  }
  const std::size_t stride = std::size_t{width} * 4;
  const std::size_t offset = std::size_t{top} * stride + std::size_t{left} * 4;
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out.pixels.data() + offset;
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = out.pixels.size() - offset;
  const VP8StatusCode decoded = WebPDecode(fragment.bytes, fragment.size, &config);
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK) {
    return make_unexpected(std::string("corrupt WebP animation"));
  }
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

Result<SizedPreview, std::string> decode_webp_preview(Bytes bytes, std::uint32_t max_edge,
                                                      std::uint64_t limit) {
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) {
    return make_unexpected(std::string("WebP decoder unavailable"));
  }
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
  if (status != VP8_STATUS_OK) {
    return make_unexpected(status_text(status));
  }
  const auto width = static_cast<std::uint32_t>(config.input.width);
  const auto height = static_cast<std::uint32_t>(config.input.height);
  const FittedSize fitted = fit_within(width, height, max_edge);
  if (config.input.has_animation != 0 || (fitted.width == width && fitted.height == height)) {
    auto full = decode_webp(bytes, limit);
    if (!full) {
      return make_unexpected(std::move(full.error()));
    }
    return SizedPreview{std::move(*full), width, height};
  }
  const auto size = buffer_size_within(fitted.width, fitted.height, 4, limit);
  if (!size) {
    return make_unexpected(budget_exceeded_text(fitted.width, fitted.height, limit));
  }
  SizedPreview out{{std::vector<std::uint8_t>(*size), fitted.width, fitted.height}, width, height};
  config.options.use_scaling = 1;
  config.options.scaled_width = static_cast<int>(fitted.width);
  config.options.scaled_height = static_cast<int>(fitted.height);
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out.image.pixels.data();
  config.output.u.RGBA.stride = static_cast<int>(fitted.width * 4);
  config.output.u.RGBA.size = out.image.pixels.size();
  const VP8StatusCode decoded = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK) {
    return make_unexpected(status_text(decoded));
  }
  return out;
}

}  // namespace quillory
