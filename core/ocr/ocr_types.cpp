#include "core/ocr/ocr_types.h"

namespace quillory {

std::string OcrError::message() const {
  switch (kind) {
    case Kind::Detection:
      return "text detection failed: " + text;
    case Kind::Recognition:
      return "text recognition failed: " + text;
    case Kind::Load:
      return "could not load the OCR model: " + text;
  }
  return text;
}

}  // namespace quillory
