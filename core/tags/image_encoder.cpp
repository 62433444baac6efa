#include "core/tags/image_encoder.h"

#include <array>

#include "core/tags/clip_preprocess.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/output_checks.h"
#include "mlrt/runtime_loader.h"

namespace quillory {

Result<std::vector<float>, std::string> OnnxImageEncoder::encode(const DecodedImage& image) {
  const std::vector<float> input = clip_preprocess(image);
  static constexpr std::array<std::int64_t, 4> kShape{1, 3, kClipSide, kClipSide};
  std::lock_guard guard(mutex_);
  const std::vector<std::string>& names = session_->output_names();
  if (names.empty()) return make_unexpected(std::string("the model reports no outputs"));
  if (auto named = check_output_names(names); !named) return make_unexpected(std::move(named.error()));
  const TensorInput tensor{kShape, input};
  auto outputs = session_->run(std::span<const TensorInput>(&tensor, 1));
  if (!outputs) return make_unexpected(std::move(outputs.error().text));
  if (outputs->empty()) return make_unexpected("missing output `" + names.front() + "`");
  auto floats = outputs->front().floats(names.front());
  if (!floats) return make_unexpected(std::move(floats.error()));
  return std::vector<float>(floats->begin(), floats->end());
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
  auto encoder = image_encoder_open(model, threading);
  if (!encoder) return make_unexpected("inference failed: " + encoder.error());
  return encoder;
}

ModelCache<ImageEncoder>& tag_encoder_cache() {
  static ModelCache<ImageEncoder> cache;
  return cache;
}

}  // namespace quillory
