#include "core/faces/face_image.h"

#include <cstddef>

#include "core/decode/decoder_registry.h"
#include "core/decode/image_signature.h"
#include "core/decode/jpeg_codec.h"
#include "core/decode/orient.h"
#include "core/decode/picture_file.h"
#include "core/exif/exif_data.h"

namespace quillory::faces {

namespace {

constexpr std::uint32_t kDetectionEdge = 2048;

}  // namespace

Result<LoadedImage, FaceError> face_image_load(const Uuid& asset, const std::filesystem::path& root,
                                               const std::string& path) {
  const auto file = picture_file_read(root, path);
  if (!file) return make_unexpected(FaceError::decode(asset, file.error().text()));
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
  DecodedImage decoded;
  float scale = 1.0f;
  std::optional<ScaledJpeg> scaled;
  if (has_jpeg_signature(bytes)) scaled = jpeg_decode_scaled(bytes, kDetectionEdge);
  if (scaled) {
    const std::uint32_t width = scaled->image.width == 0 ? 1 : scaled->image.width;
    scale = static_cast<float>(scaled->source_width) / static_cast<float>(width);
    decoded = std::move(scaled->image);
  } else {
    auto full = decode_image(bytes, path);
    if (!full) return make_unexpected(FaceError::decode(asset, full.error().text()));
    decoded = std::move(*full);
  }
  const std::uint32_t orientation = exif_parse(bytes).orientation.value_or(1);
  return LoadedImage{rgb_from_rgba(orient_image(std::move(decoded), orientation)), scale};
}

RgbImage rgb_from_rgba(const DecodedImage& image) {
  RgbImage rgb{{}, image.width, image.height};
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  rgb.pixels.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    rgb.pixels[3 * i] = image.pixels[4 * i];
    rgb.pixels[3 * i + 1] = image.pixels[4 * i + 1];
    rgb.pixels[3 * i + 2] = image.pixels[4 * i + 2];
  }
  return rgb;
}

}  // namespace quillory::faces
