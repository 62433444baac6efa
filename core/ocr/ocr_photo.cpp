#include "core/ocr/ocr_photo.h"

namespace quillory {

OcrOutcome ocr_recognize_photo(const ImageLoader& loader, const std::string& path, std::uint32_t orientation,
                               const TextEngine& engine) {
  auto image = loader.load(path, orientation);
  if (!image) return OcrDecodeFailed{std::move(image.error())};
  auto lines = engine.recognize(*image);
  if (!lines) return std::move(lines.error());
  return OcrResult{std::move(*lines), image->width, image->height};
}

}  // namespace quillory
