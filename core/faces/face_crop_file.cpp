#include "core/faces/face_crop_file.h"

#include <system_error>

#include "core/base/path_text.h"
#include "core/library/library_paths.h"
#include "core/library/share_files.h"
#include "core/thumbnails/make/thumb_make.h"

namespace quillory {
namespace {

bool entry_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

// The region's pixels as RGBA; RGB pixels become opaque.
DecodedImage copy_region(const CropImage& image, const CropRegion& region) {
  DecodedImage out;
  out.width = region.width;
  out.height = region.height;
  out.pixels.resize(std::size_t{region.width} * region.height * 4);
  const std::size_t stride = std::size_t{image.width} * image.channels;
  std::uint8_t* to = out.pixels.data();
  for (std::uint32_t row = 0; row < region.height; ++row) {
    const std::uint8_t* from =
        image.pixels.data() + (std::size_t{region.top} + row) * stride + std::size_t{region.left} * image.channels;
    for (std::uint32_t column = 0; column < region.width; ++column, from += image.channels, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = image.channels == 4 ? from[3] : 255;
    }
  }
  return out;
}

}  // namespace

std::string FaceCropError::message() const {
  return (kind == Kind::Write ? "writing face crop " : "encoding face crop ") + subject + ": " + cause;
}

std::optional<std::string> face_crop_path_if_exists(const std::filesystem::path& root, const ContentHash& hash,
                                                    const Uuid& face) {
  const std::filesystem::path path = face_crop_path(root, hash, face);
  if (!entry_exists(path)) return std::nullopt;
  return path_text(path);
}

Status<FaceCropError> face_crop_write(const std::filesystem::path& root, const CropImage& image,
                                      const ContentHash& hash, const Uuid& face, const FaceBox& box) {
  const std::filesystem::path path = face_crop_path(root, hash, face);
  if (entry_exists(path)) return {};
  const bool readable = (image.channels == 3 || image.channels == 4) &&
                        image.pixels.size() >= std::size_t{image.width} * image.height * image.channels;
  if (!readable) {
    return make_unexpected(FaceCropError{FaceCropError::Kind::Encode, face.to_string(),
                                         "the picture's pixels do not match its size"});
  }
  DecodedImage square = thumb_resize(copy_region(image, crop_region(image.width, image.height, box)), kFaceCropEdge);
  auto bytes = thumb_webp_encode(square);
  if (!bytes) return make_unexpected(FaceCropError{FaceCropError::Kind::Encode, face.to_string(), bytes.error()});
  auto written = write_new_file(
      path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!written) return make_unexpected(FaceCropError{FaceCropError::Kind::Write, path_text(path), written.error().text()});
  return {};
}

}  // namespace quillory
