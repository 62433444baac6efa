#include "core/decode/avif_sequence.h"

#include <avif/avif.h>

#include <memory>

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
  return orient_image(std::move(out), rotation_orientation(*decoder->image));
}

}  // namespace quillory
