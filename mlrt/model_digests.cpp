#include "mlrt/model_digests.h"

#include <array>
#include <utility>

namespace quillory {

namespace {

// PLACEHOLDER digests: replace each with the digest of the file the server publishes.
constexpr std::string_view kPlaceholder = "0000000000000000000000000000000000000000000000000000000000000000";
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kModelDigests{{
    {"scrfd_10g_bnkps.onnx", kPlaceholder},
    {"glintr100.onnx", kPlaceholder},
    {"ch_PP-OCRv5_det_mobile.onnx", kPlaceholder},
    {"latin_PP-OCRv5_rec_mobile.onnx", kPlaceholder},
    {"ch_PP-OCRv5_rec_mobile.onnx", kPlaceholder},
    {"cyrillic_PP-OCRv5_rec_mobile.onnx", kPlaceholder},
    {"clip-vit-b-32-visual-int8.onnx", kPlaceholder},
    {"BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx", kPlaceholder},
    // Built by scripts/basemap (build/basemap/world-basemap.sqlite): the same bytes on every build.
    {"world-basemap.sqlite", "a4d57c53628afbd68a304f968bbe0b90637f64715c06acaad2639e716aa2eeb0"},
}};

}  // namespace

std::string_view model_digest(std::string_view file) {
  for (const auto& [name, digest] : kModelDigests) {
    if (name == file) return digest;
  }
  return kPlaceholder;
}

}  // namespace quillory
