#include "core/faces/face_crop_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
  auto bytes = thumb_webp_encode(std::move(square));
  if (!bytes) return make_unexpected(FaceCropError{FaceCropError::Kind::Encode, face.to_string(), bytes.error()});
  auto written = write_new_file(
      path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!written) return make_unexpected(FaceCropError{FaceCropError::Kind::Write, path_text(path), written.error().text()});
  return {};
}

namespace {

constexpr double kLargest = std::numeric_limits<std::uint32_t>::max();

std::uint32_t to_pixels(double value) {
  const double rounded = std::round(value);  // halves away from zero
  if (!(rounded > 0)) return 0;
  return rounded >= kLargest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(rounded);
}

// Where the square starts along one axis: centred on the face, then moved back inside.
double square_start(double start, double extent, double full, double side) {
  double at = (start + extent / 2) * full - side / 2;
  if (std::isnan(at) || at > full - side) at = full - side;
  return std::max(at, 0.0);
}

}  // namespace

CropRegion crop_region(std::uint32_t width, std::uint32_t height, const FaceBox& box) {
  if (width == 0 || height == 0) return {};
  const double full_w = width;
  const double full_h = height;
  // fmax takes the other value when one is not a number.
  const double wanted = std::ceil(2 * std::fmax(box.w * full_w, box.h * full_h));
  const double shorter = std::min(full_w, full_h);
  const double side = std::max(std::isnan(wanted) ? shorter : std::min(shorter, wanted), 1.0);
  const std::uint32_t left = to_pixels(square_start(box.x, box.w, full_w, side));
  const std::uint32_t top = to_pixels(square_start(box.y, box.h, full_h, side));
  const std::uint32_t square = to_pixels(side);
  CropRegion region;
  region.left = std::min(left, width);
  region.top = std::min(top, height);
  region.width = std::min(width - region.left, square);
  region.height = std::min(height - region.top, square);
  return region;
}

std::uint32_t crop_decode_edge(const FaceBox& box) {
  const double larger = std::fmax(box.w, box.h);
  const double share = std::min(2 * larger, 1.0);
  if (std::isnan(larger) || !(share > 0)) return std::numeric_limits<std::uint32_t>::max();
  const double edge = std::ceil(512 / share);
  return edge >= kLargest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(edge);
}

}  // namespace quillory
