#pragma once
// One photo of the text scan, as it runs on a compute-pool thread: loaded upright, read by the
// engine, its answer sized in the loaded image's pixels.
#include <string>
#include <variant>

#include "core/decode/picture_file.h"
#include "core/ocr/ocr_types.h"
#include "core/ocr/text_engine.h"

namespace quillory {

struct OcrDecodeFailed {
  std::string reason;  // the loader's text
};

using OcrOutcome = std::variant<OcrResult, OcrDecodeFailed, OcrError>;

OcrOutcome ocr_recognize_photo(const ImageLoader& loader, const std::string& path, std::uint32_t orientation,
                               const TextEngine& engine);

}  // namespace quillory
