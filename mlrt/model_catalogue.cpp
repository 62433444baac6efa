#include "mlrt/model_catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/base/path_text.h"
#include "mlrt/model_digests.h"

namespace quillory {

namespace {

constexpr std::string_view kModelServerBase = "https://models.quillory.app";

std::string server_url(std::string_view path) { return std::string(kModelServerBase) + std::string(path); }

ModelSpec catalogued(std::string_view file, std::string_view path, std::uint64_t size) {
  return ModelSpec{std::string(file), server_url(path), std::string(model_digest(file)), size};
}

Result<ModelSet, ModelStoreError> store_set(std::vector<ModelSpec> files) {
  auto dir = model_store_dir();
  if (!dir) return make_unexpected(dir.error());
  ModelSet set{*dir, {}, builtin_runtime_package()};
  for (ModelSpec& spec : files) model_spec_insert(set.specs, std::move(spec));
  return set;
}

}  // namespace

void model_spec_insert(std::vector<ModelSpec>& specs, ModelSpec spec) {
  auto same = std::find_if(specs.begin(), specs.end(), [&](const ModelSpec& s) { return s.file == spec.file; });
  if (same != specs.end()) {
    *same = std::move(spec);
  } else {
    specs.push_back(std::move(spec));
  }
}

std::string runtime_library_file(const ModelSet& set) {
  return set.runtime ? set.runtime->file : std::string(kRuntimeLibraryName);
}

const RuntimePackage& builtin_runtime_package() {
  static const RuntimePackage package{
      "onnxruntime-node-1.30.0.tgz",
      server_url("/onnxruntime/node-1.30.0/onnxruntime-node-1.30.0.tgz"),
      std::string(kRuntimeArchiveDigest),
      "package/bin/napi-v6/linux/x64/libonnxruntime.so.1",
      std::string(kRuntimeLibraryName),
      std::string(kRuntimeLibraryDigest),
      113'507'888,
      RuntimeArchiveKind::TarGz,
  };
  return package;
}

Result<ModelSet, ModelStoreError> face_model_set() {
  return store_set({
      catalogued("scrfd_10g_bnkps.onnx", "/face/auraface-v1/scrfd_10g_bnkps.onnx", 16'923'827),
      catalogued("glintr100.onnx", "/face/auraface-v1/glintr100.onnx", 260'694'151),
  });
}

Result<ModelSet, ModelStoreError> ocr_pack_model_set(const std::vector<OcrPack>& packs) {
  std::vector<ModelSpec> files{catalogued("ch_PP-OCRv5_det_mobile.onnx",
                                          "/ocr/pp-ocrv5-rapidocr-3.9.2/det/ch_PP-OCRv5_det_mobile.onnx", 4'819'576)};
  for (OcrPack pack : packs) {
    switch (pack) {
      case OcrPack::Latin:
        files.push_back(catalogued("latin_PP-OCRv5_rec_mobile.onnx",
                                   "/ocr/pp-ocrv5-rapidocr-3.9.2/rec/latin_PP-OCRv5_rec_mobile.onnx", 7'904'513));
        break;
      case OcrPack::Cjk:
        files.push_back(catalogued("ch_PP-OCRv5_rec_mobile.onnx",
                                   "/ocr/pp-ocrv5-rapidocr-3.9.2/rec/ch_PP-OCRv5_rec_mobile.onnx", 16'631'306));
        break;
      case OcrPack::Cyrillic:
        files.push_back(catalogued("cyrillic_PP-OCRv5_rec_mobile.onnx",
                                   "/ocr/pp-ocrv5-rapidocr-3.9.2/rec/cyrillic_PP-OCRv5_rec_mobile.onnx", 8'074'092));
        break;
    }
  }
  return store_set(std::move(files));
}

Result<ModelSet, ModelStoreError> tag_model_set() {
  return store_set({catalogued("clip-vit-b-32-visual-int8.onnx",
                               "/tag/clip-vit-b-32-openai-int8/clip-vit-b-32-visual-int8.onnx", 96'195'402)});
}

Result<ModelSet, ModelStoreError> subject_model_set() {
  return store_set({catalogued(
      "BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx",
      "/segment/birefnet-general-swin-v1-tiny/BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx", 224'005'088)});
}

std::optional<ModelSet> map_pack_model_set() {
  auto base = per_user_folder();
  if (!base) return std::nullopt;
  return map_pack_model_set_in(*base / "map");
}

ModelSet map_pack_model_set_in(std::filesystem::path dir) {
  ModelSet set{std::move(dir), {}, std::nullopt};
  model_spec_insert(set.specs, catalogued("world-basemap.sqlite", "/map/world-basemap-2026.10/world-basemap.sqlite",
                                          2'420'736));
  return set;
}

std::string model_download_url(const std::string& address, const std::optional<std::string>& override_base) {
  if (!override_base || !address.starts_with(kModelServerBase)) return address;
  std::string base = *override_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + address.substr(kModelServerBase.size());
}

std::string model_download_url(const std::string& address) {
  const char* value = std::getenv("QUILLORY_MODELS_URL");
  std::optional<std::string> override_base;
  if (value != nullptr && utf8_valid(value)) override_base = value;
  return model_download_url(address, override_base);
}

}  // namespace quillory
