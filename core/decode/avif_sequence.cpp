#include "core/decode/avif_sequence.h"

#include <avif/avif.h>

#include <cstring>
#include <memory>
#include <optional>

#include "core/decode/heif_codec.h"
#include "core/decode/orient.h"
#include "core/decode/pixel_budget.h"

namespace quillory {
namespace {

struct DecoderFree {
  void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

tl::unexpected<std::string> failure(avifResult result, const avifDecoder& decoder) {
  std::string text = avifResultToString(result);
  if (decoder.diag.error[0] != '\0') text += std::string(": ") + decoder.diag.error;
  return tl::make_unexpected(std::move(text));
}

// irot turns anti-clockwise in quarter turns; as an EXIF orientation.
std::uint32_t rotation_orientation(const avifImage& image) {
  if ((image.transformFlags & AVIF_TRANSFORM_IROT) == 0) return 1;
  switch (image.irot.angle) {
    case 1: return 8;
    case 2: return 3;
    case 3: return 6;
    default: return 1;
  }
}

// imir exchanges top and bottom (mode 0) or left and right (mode 1); as an EXIF orientation.
std::uint32_t mirror_orientation(const avifImage& image) {
  if ((image.transformFlags & AVIF_TRANSFORM_IMIR) == 0) return 1;
  return image.imir.mode == 0 ? 4 : 2;
}

// The clean aperture as a rectangle of the stored frame; none when the file has none or libavif
// finds it invalid, and then the whole frame shows.
std::optional<avifCropRect> clean_aperture(const avifImage& image) {
  if ((image.transformFlags & AVIF_TRANSFORM_CLAP) == 0) return std::nullopt;
  avifCropRect rect{};
  avifDiagnostics diag{};
  if (avifCropRectConvertCleanApertureBox(&rect, &image.clap, image.width, image.height, image.yuvFormat, &diag) ==
      AVIF_FALSE) {
    return std::nullopt;
  }
  if (rect.width == 0 || rect.height == 0 || std::uint64_t{rect.x} + rect.width > image.width ||
      std::uint64_t{rect.y} + rect.height > image.height) {
    return std::nullopt;
  }
  return rect;
}

DecodedImage cropped(const DecodedImage& image, const avifCropRect& rect) {
  DecodedImage out;
  out.width = rect.width;
  out.height = rect.height;
  out.pixels.resize(std::size_t{rect.width} * rect.height * 4);
  const std::size_t row_bytes = std::size_t{rect.width} * 4;
  for (std::uint32_t y = 0; y < rect.height; ++y) {
    const std::size_t from = (std::size_t{rect.y + y} * image.width + rect.x) * 4;
    std::memcpy(out.pixels.data() + y * row_bytes, image.pixels.data() + from, row_bytes);
  }
  return out;
}

// The stored frame made upright as libheif makes its pictures: the clean aperture cut out, then
// the rotation, then the mirror.
DecodedImage transformed(DecodedImage image, const avifImage& header) {
  if (const auto rect = clean_aperture(header)) image = cropped(image, *rect);
  image = orient_image(std::move(image), rotation_orientation(header));
  return orient_image(std::move(image), mirror_orientation(header));
}

}  // namespace

Result<DecodedImage, std::string> avif_first_frame(Bytes bytes) {
  std::unique_ptr<avifDecoder, DecoderFree> decoder(avifDecoderCreate());
  if (!decoder) return make_unexpected(std::string("libavif decoder could not be created"));
  decoder->maxThreads = 1;
  decoder->imageDimensionLimit = kHeifMaxEdge;
  // The codec refuses a frame larger than the RGBA budget allows, whatever the container says.
  decoder->imageSizeLimit = static_cast<std::uint32_t>(kReaderAllocationLimit / 4);
  // Files libheif refuses are often loose about optional properties; the frame still decodes.
  decoder->strictFlags = AVIF_STRICT_DISABLED;
  decoder->ignoreXMP = AVIF_TRUE;
  if (const avifResult r = avifDecoderSetIOMemory(decoder.get(), bytes.data(), bytes.size()); r != AVIF_RESULT_OK) {
    return failure(r, *decoder);
  }
  if (const avifResult r = avifDecoderParse(decoder.get()); r != AVIF_RESULT_OK) return failure(r, *decoder);
  const std::uint64_t width = decoder->image->width;
  const std::uint64_t height = decoder->image->height;
  if (width == 0 || height == 0 || width > kHeifMaxEdge || height > kHeifMaxEdge) {
    return make_unexpected("frame of " + std::to_string(width) + "x" + std::to_string(height) + " refused");
  }
  const auto size = buffer_size_within(width, height, 4, kReaderAllocationLimit);
  if (!size) return make_unexpected(budget_exceeded_text(width, height, kReaderAllocationLimit));
  if (const avifResult r = avifDecoderNextImage(decoder.get()); r != AVIF_RESULT_OK) return failure(r, *decoder);
  // The frame's own header may disagree with the container's.
  if (decoder->image->width != width || decoder->image->height != height) {
    return make_unexpected(std::string("frame size differs from the container's"));
  }

  DecodedImage out;
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  out.pixels.resize(*size);
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, decoder->image);
  rgb.format = AVIF_RGB_FORMAT_RGBA;
  rgb.depth = 8;
  rgb.pixels = out.pixels.data();
  rgb.rowBytes = out.width * 4;
  if (const avifResult r = avifImageYUVToRGB(decoder->image, &rgb); r != AVIF_RESULT_OK) return failure(r, *decoder);
  if (heif_exif_turns_picture(bytes)) return out;
  return transformed(std::move(out), *decoder->image);
}

}  // namespace quillory
