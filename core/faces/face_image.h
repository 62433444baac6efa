#pragma once
// The picture the face models look at (8-bit RGB, three bytes per pixel, top row first) and
// loading a photo into it for face detection: a JPEG at the reduced scale that keeps its shorter
// edge at least 2048 pixels, anything else in full, turned upright by its EXIF orientation.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/decode/media_decoder.h"
#include "core/faces/face_error.h"

namespace quillory::faces {

struct RgbImage {
  std::vector<std::uint8_t> pixels;  // width * height * 3 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Alpha dropped.
RgbImage rgb_from_rgba(const DecodedImage& image);

struct LoadedImage {
  RgbImage image;
  float scale = 1;  // full-size pixels per pixel of the image
};

// The photo at `path`, read below the library's `root` through no link.
class FaceImageLoader {
 public:
  virtual ~FaceImageLoader() = default;
  virtual Result<LoadedImage, FaceError> load(const Uuid& asset, const std::filesystem::path& root,
                                              const std::string& path) const = 0;
};

Result<LoadedImage, FaceError> face_image_load(const Uuid& asset, const std::filesystem::path& root,
                                               const std::string& path);

class FileFaceImageLoader final : public FaceImageLoader {
 public:
  Result<LoadedImage, FaceError> load(const Uuid& asset, const std::filesystem::path& root,
                                      const std::string& path) const override {
    return face_image_load(asset, root, path);
  }
};

}  // namespace quillory::faces
