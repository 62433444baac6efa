#pragma once
// Loading a photo for face detection: a JPEG at the reduced scale that keeps its shorter edge at
// least 2048 pixels, anything else in full, turned upright by its EXIF orientation.
#include <memory>
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/faces/face_error.h"
#include "core/faces/rgb_image.h"

namespace quillory::faces {

struct LoadedImage {
  RgbImage image;
  float scale = 1;  // full-size pixels per pixel of the image
};

class FaceImageLoader {
 public:
  virtual ~FaceImageLoader() = default;
  virtual Result<LoadedImage, FaceError> load(const Uuid& asset, const std::string& path) const = 0;
};

Result<LoadedImage, FaceError> face_image_load(const Uuid& asset, const std::string& path);

class FileFaceImageLoader final : public FaceImageLoader {
 public:
  Result<LoadedImage, FaceError> load(const Uuid& asset, const std::string& path) const override {
    return face_image_load(asset, path);
  }
};

}  // namespace quillory::faces
