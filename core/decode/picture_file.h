#pragma once
// Reading a picture file whole for decoding, within the decoders' bounds: the passes that
// analyse photos (faces, text) read through this, never a file's bytes that could not be decoded.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/decode/media_decoder.h"

namespace quillory {

// The file's bytes when it is a regular file below `folder` (the library's root for an original)
// reached without a link on the way (a FIFO or device is refused, never waited on) of at
// most kDecodeInputLimit bytes. A file that no decoder takes, or a video (which only ffmpeg
// reads), is refused from its first bytes with the registry's own answer, and a larger picture
// from its size, before the rest is read. Kind Io for the file system's errors.
Result<std::string, DecodeError> picture_file_read(const std::filesystem::path& folder,
                                                   const std::filesystem::path& path);

// The same, its failure as text for the callers that report one: "reading {path}: {error}" for
// the file system's errors, the decoder's displayed text for the rest.
Result<std::string, std::string> picture_file_read_text(const std::filesystem::path& folder,
                                                        const std::filesystem::path& path);

// Pictures for the models (text recognition), behind an interface so that the pass does not
// depend on the decoders.
class ImageLoader {
 public:
  virtual ~ImageLoader() = default;
  // The picture of the file below `folder`, with the EXIF orientation applied, or the error text.
  virtual Result<DecodedImage, std::string> load(const std::filesystem::path& folder, const std::string& path,
                                                 std::uint32_t orientation) const = 0;
};

// Reads the file (below `folder`, as picture_file_read), decodes a JPEG at the reduced scale that
// keeps its shorter edge at least 2048 pixels (anything else through the registry), and orients
// it. No resizing.
Result<DecodedImage, std::string> image_load_for_model(const std::filesystem::path& folder, const std::string& path,
                                                       std::uint32_t orientation);

class ModelImageLoader final : public ImageLoader {
 public:
  Result<DecodedImage, std::string> load(const std::filesystem::path& folder, const std::string& path,
                                         std::uint32_t orientation) const override {
    return image_load_for_model(folder, path, orientation);
  }
};

}  // namespace quillory
