#pragma once
// The kinds of cancellable jobs. The order is the index of the kind's cancel flag.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillory {

enum class JobKind : std::uint8_t {
  Import,
  FaceScan,
  ModelDownload,
  Sync,
  SaveCopy,
  OcrScan,
  FaceCrops,
  TagScan,
};

inline constexpr std::size_t kJobKindCount = 8;

// The wire names, in member order.
inline constexpr std::array<std::string_view, kJobKindCount> kJobKindNames = {
    "import", "face_scan", "model_download", "sync", "save_copy", "ocr_scan", "face_crops", "tag_scan"};

}  // namespace quillory
