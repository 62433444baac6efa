#pragma once
// The text engine assembled from the model store: the detector and one recogniser per installed
// language pack, kept in a cache slot per kind of caller and rebuilt when the installed packs or
// the session threading change.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/compute/task.h"
#include "core/ocr/text_engine.h"
#include "mlrt/model_cache.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/session.h"

namespace quillory {

inline constexpr const char* kOcrDetectorFile = "ch_PP-OCRv5_det_mobile.onnx";
inline constexpr OcrPack kOcrPacks[] = {OcrPack::Latin, OcrPack::Cjk, OcrPack::Cyrillic};

std::string_view ocr_pack_name(OcrPack pack);
const char* ocr_pack_file(OcrPack pack);

// The packs whose recogniser file the set lists and the folder holds with its published bytes,
// in pack order.
std::vector<OcrPack> ocr_installed_packs(const ModelSet& set);
// The set of every pack.
Result<ModelSet, ModelStoreError> ocr_full_model_set();

// The installed packs as bits (1 << pack), so that the key owns no memory: GCC 12 destroys some
// temporaries of a co_await expression twice.
struct OcrEngineKey {
  std::uint8_t packs = 0;
  SessionThreading threading;
  friend bool operator==(const OcrEngineKey&, const OcrEngineKey&) = default;
};

// Blocking: checks the runtime, the detector and at least one pack, then opens the models.
Result<std::shared_ptr<TextEngine>, std::string> ocr_engine_build(const SessionThreading& threading);

// The cache's loader: the engine for the key's threading.
Result<std::shared_ptr<TextEngine>, std::string> ocr_engine_build_for(const OcrEngineKey& key);

enum class OcrEngineSlot { Scan, SinglePhoto };
ModelCache<TextEngine, OcrEngineKey>& ocr_engine_cache(OcrEngineSlot slot);

// The slot's engine for the installed packs and this threading, built when it is missing.
asio::awaitable<Result<std::shared_ptr<TextEngine>, std::string>> ocr_engine_get(OcrEngineSlot slot,
                                                                                 SessionThreading threading);

}  // namespace quillory
