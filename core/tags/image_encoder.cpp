#include "core/tags/image_encoder.h"

#include <array>

#include "core/tags/clip_preprocess.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"
#include "mlrt/runtime_loader.h"
#include "mlrt/session.h"

namespace quillory {

Result<std::vector<float>, std::string> OnnxImageEncoder::encode(const DecodedImage& image) {
  const std::vector<float> input = clip_preprocess(image);
  static constexpr std::array<std::int64_t, 4> kShape{1, 3, kClipSide, kClipSide};
  std::lock_guard guard(mutex_);
  auto output = session_run_first_output(*session_, kShape, input);
  if (!output) return make_unexpected(std::move(output.error()));
  return std::move(output->values);
}

Result<std::shared_ptr<ImageEncoder>, std::string> image_encoder_open(const std::filesystem::path& model,
                                                                      const SessionThreading& threading) {
  auto session = InferenceSession::open(model, threading);
  if (!session) return make_unexpected(std::move(session.error().text));
  return std::shared_ptr<ImageEncoder>(std::make_shared<OnnxImageEncoder>(std::move(*session)));
}

Result<std::shared_ptr<ImageEncoder>, std::string> tag_encoder_build(const SessionThreading& threading) {
  auto set = tag_model_set();
  if (!set) return make_unexpected(set.error().message());
  if (auto ready = ensure_onnx_runtime(*set); !ready) return make_unexpected(std::move(ready.error()));
  std::error_code ec;
  const std::filesystem::path model = set->dir / kSceneModelFile;
  if (!std::filesystem::exists(model, ec)) {
    return make_unexpected(std::string(
        "the scene model is not installed: download it under Settings \u203a Scenes and objects"));
  }
  auto checked = model_file_checked(*set, kSceneModelFile);
  if (!checked) return make_unexpected(std::move(checked.error()));
  auto encoder = image_encoder_open(*checked, threading);
  if (!encoder) return make_unexpected("inference failed: " + encoder.error());
  return encoder;
}

ModelCache<ImageEncoder>& tag_encoder_cache() {
  static ModelCache<ImageEncoder> cache;
  return cache;
}

}  // namespace quillory
