#pragma once
// Pictures for the models (text recognition), behind an interface so that the pass does not
// depend on the decoders.
#include <cstdint>
#include <string>

#include "core/decode/media_decoder.h"

namespace quillory {

class ImageLoader {
 public:
  virtual ~ImageLoader() = default;
  // The file's picture with the EXIF orientation applied, or the error text.
  virtual Result<DecodedImage, std::string> load(const std::string& path,
                                                 std::uint32_t orientation) const = 0;
};

// Reads the file, decodes a JPEG at the reduced scale that keeps its shorter edge at least 2048
// pixels (anything else through the registry), and orients it. No resizing.
Result<DecodedImage, std::string> image_load_for_model(const std::string& path,
                                                       std::uint32_t orientation);

class ModelImageLoader final : public ImageLoader {
 public:
  Result<DecodedImage, std::string> load(const std::string& path,
                                         std::uint32_t orientation) const override {
    return image_load_for_model(path, orientation);
  }
};

}  // namespace quillory
