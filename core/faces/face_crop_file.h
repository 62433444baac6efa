#pragma once
// A face's crop file: a small square WebP picture of one face in the library's hidden folder,
// named by the photo's content and the face id, so every computer of a shared library finds it
// under the same name. A crop is written once and never replaced. Where a face's crop lies in
// its photo: a square twice the larger face dimension, centred on the face, pushed back inside
// the photo near an edge and never larger than its shorter side.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"

namespace quillory {

inline constexpr std::uint32_t kFaceCropEdge = 512;

// Fractions of the photo: left edge and width of its width, top edge and height of its height.
struct FaceBox {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

// Pixels of the photo; always wholly inside it.
struct CropRegion {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

CropRegion crop_region(std::uint32_t width, std::uint32_t height, const FaceBox& box);

// The long edge a photo must be decoded at for this face's crop to keep 512 pixels; the largest
// value when the box has no size, so the whole photo is decoded.
std::uint32_t crop_decode_edge(const FaceBox& box);

// An upright 8-bit photo, row by row: RGB as the face analysis holds it, or RGBA as decoding
// for display gives it.
struct CropImage {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 4;  // 3 or 4
};

struct FaceCropError {
  enum class Kind { Write, Encode };
  Kind kind = Kind::Write;
  std::string subject;  // the crop's path (write) or the face id (encode)
  std::string cause;
  // "writing face crop <path>: <cause>" or "encoding face crop <face id>: <cause>"
  std::string message() const;
};

// The crop's path as text when a file-system entry is there.
std::optional<std::string> face_crop_path_if_exists(const std::filesystem::path& root, const ContentHash& hash,
                                                    const Uuid& face);

// Succeeds when a crop is at the face's path afterwards, written now or found there already
// (then the image is not looked at). Blocking.
Status<FaceCropError> face_crop_write(const std::filesystem::path& root, const CropImage& image,
                                      const ContentHash& hash, const Uuid& face, const FaceBox& box);

}  // namespace quillory
