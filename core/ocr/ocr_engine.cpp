#include "core/ocr/ocr_engine.h"

#include "core/ocr/ocr_runners.h"
#include "mlrt/model_store.h"
#include "mlrt/runtime_loader.h"

namespace quillory {

namespace {

std::vector<OcrPack> all_packs() { return {std::begin(kOcrPacks), std::end(kOcrPacks)}; }

}  // namespace

std::string_view ocr_pack_name(OcrPack pack) {
  switch (pack) {
    case OcrPack::Latin:
      return "latin";
    case OcrPack::Cjk:
      return "cjk";
    case OcrPack::Cyrillic:
      return "cyrillic";
  }
  return "latin";
}

const char* ocr_pack_file(OcrPack pack) {
  switch (pack) {
    case OcrPack::Latin:
      return "latin_PP-OCRv5_rec_mobile.onnx";
    case OcrPack::Cjk:
      return "ch_PP-OCRv5_rec_mobile.onnx";
    case OcrPack::Cyrillic:
      return "cyrillic_PP-OCRv5_rec_mobile.onnx";
  }
  return "";
}

std::vector<OcrPack> ocr_installed_packs(const ModelSet& set) {
  std::vector<OcrPack> installed;
  for (OcrPack pack : kOcrPacks) {
    if (model_file_verdict(set, ocr_pack_file(pack)) == ModelFileVerdict::Published) installed.push_back(pack);
  }
  return installed;
}

Result<ModelSet, ModelStoreError> ocr_full_model_set() { return ocr_pack_model_set(all_packs()); }

Result<std::shared_ptr<TextEngine>, std::string> ocr_engine_build(const SessionThreading& threading) {
  auto set = ocr_full_model_set();
  if (!set) return make_unexpected(set.error().message());
  if (auto ready = ensure_onnx_runtime(*set); !ready) return make_unexpected(std::move(ready.error()));
  if (!model_set_is_installed(*set, kOcrDetectorFile)) {
    return make_unexpected(
        std::string("the Live Text detector is not installed \u2014 download it under Settings \u203a Live Text"));
  }
  const std::vector<OcrPack> packs = ocr_installed_packs(*set);
  if (packs.empty()) {
    return make_unexpected(std::string(
        "no Live Text language pack is installed \u2014 download one under Settings \u203a Live Text"));
  }
  auto detector_file = model_file_checked(*set, kOcrDetectorFile);
  if (!detector_file) return make_unexpected(std::move(detector_file.error()));
  auto detector = text_detector_open(*detector_file, threading, DbParams{});
  if (!detector) return make_unexpected(onnx_runtime_error_hint(detector.error().message()));
  std::vector<std::shared_ptr<const TextRecognizer>> recognizers;
  for (OcrPack pack : packs) {
    auto recognizer_file = model_file_checked(*set, ocr_pack_file(pack));
    if (!recognizer_file) return make_unexpected(std::move(recognizer_file.error()));
    auto recognizer = text_recognizer_open(*recognizer_file, threading);
    if (!recognizer) return make_unexpected(onnx_runtime_error_hint(recognizer.error().message()));
    recognizers.push_back(std::move(*recognizer));
  }
  return std::make_shared<TextEngine>(std::move(*detector), std::move(recognizers));
}

Result<std::shared_ptr<TextEngine>, std::string> ocr_engine_build_for(const OcrEngineKey& key) {
  return ocr_engine_build(key.threading);
}

ModelCache<TextEngine, OcrEngineKey>& ocr_engine_cache(OcrEngineSlot slot) {
  static ModelCache<TextEngine, OcrEngineKey> scan;
  static ModelCache<TextEngine, OcrEngineKey> single;
  return slot == OcrEngineSlot::Scan ? scan : single;
}

asio::awaitable<Result<std::shared_ptr<TextEngine>, std::string>> ocr_engine_get(OcrEngineSlot slot,
                                                                                 SessionThreading threading) {
  auto set = ocr_full_model_set();
  if (!set) co_return make_unexpected(set.error().message());
  OcrEngineKey key{0, threading};
  for (OcrPack pack : ocr_installed_packs(*set)) key.packs |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(pack));
  co_return co_await ocr_engine_cache(slot).get_or_load(key, &ocr_engine_build_for);
}

}  // namespace quillory
