#pragma once
// CMYK samples to sRGB through the colour profile embedded in the file (Little CMS), so that a
// print-ready picture shows its colours rather than a formula's guess at them.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/decode/media_decoder.h"

namespace quillory {

class CmykProfileTransform {
 public:
  // None when the bytes are no usable CMYK profile; `inverted` for samples stored as in Adobe's
  // files (0 is full ink).
  static std::optional<CmykProfileTransform> from_icc(Bytes icc, bool inverted);

  // One row of 4-byte CMYK pixels turned into opaque RGBA in place.
  void row_to_rgba(std::uint8_t* row, std::uint32_t width) const;

 private:
  explicit CmykProfileTransform(std::shared_ptr<void> transform) : transform_(std::move(transform)) {}
  std::shared_ptr<void> transform_;
};

// The same without a profile, by the usual formula; `inverted` as above.
void cmyk_row_to_rgba(std::uint8_t* row, std::uint32_t width, bool inverted);

}  // namespace quillory
