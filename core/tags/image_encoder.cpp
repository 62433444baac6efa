#include "core/tags/image_encoder.h"

#include <algorithm>
#include <array>

#include "core/tags/clip_preprocess.h"
#include "core/tags/label_vectors.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"
#include "mlrt/runtime_loader.h"

namespace quillory {

OnnxImageEncoder::OnnxImageEncoder(std::unique_ptr<InferenceSession> session) : session_(std::move(session)) {
  const std::vector<std::string>& names = session_->output_names();
  output_ = static_cast<std::size_t>(std::find(names.begin(), names.end(), kImageEmbedsOutput) - names.begin());
}

Result<std::vector<float>, std::string> OnnxImageEncoder::encode(const DecodedImage& image) {
  const std::vector<float> input = clip_preprocess(image);
  static constexpr std::array<std::int64_t, 4> kShape{1, 3, kClipSide, kClipSide};
  const TensorInput tensor{kShape, std::span<const float>(input)};
  std::lock_guard guard(mutex_);
  auto outputs = session_->run(std::span<const TensorInput>(&tensor, 1));
  if (!outputs) return make_unexpected(std::move(outputs.error().text));
  const std::string name(kImageEmbedsOutput);
  if (output_ >= outputs->size()) return make_unexpected("missing output tensor `" + name + "`");
  auto values = (*outputs)[output_].floats(name);
  if (!values) return make_unexpected(std::move(values.error()));
  return std::vector<float>(values->begin(), values->end());
}

Result<std::shared_ptr<ImageEncoder>, std::string> image_encoder_open(const std::filesystem::path& model,
                                                                      const SessionThreading& threading) {
  auto session = InferenceSession::open(model, threading);
  if (!session) return make_unexpected("inference failed: " + session.error().text);
  const std::vector<std::string>& names = (*session)->output_names();
  if (std::find(names.begin(), names.end(), kImageEmbedsOutput) == names.end()) {
    return make_unexpected("the scene model has no output `" + std::string(kImageEmbedsOutput) +
                           "`, so it is not the published image encoder");
  }
  return std::shared_ptr<ImageEncoder>(std::make_shared<OnnxImageEncoder>(std::move(*session)));
}

Result<std::shared_ptr<TagModel>, std::string> tag_model_build(const SessionThreading& threading) {
  auto set = tag_model_set();
  if (!set) return make_unexpected(set.error().message());
  if (auto ready = ensure_onnx_runtime(*set); !ready) return make_unexpected(std::move(ready.error()));
  for (const std::string_view file : {kSceneImageModelFile, kSceneTextModelFile}) {
    std::error_code ec;
    if (!std::filesystem::exists(set->dir / file, ec)) {
      return make_unexpected(std::string(
          "the scene model is not installed: download it under Settings \u203a Scenes and objects"));
    }
  }
  auto image_model = model_file_checked(*set, std::string(kSceneImageModelFile));
  if (!image_model) return make_unexpected(std::move(image_model.error()));
  auto text_model = model_file_checked(*set, std::string(kSceneTextModelFile));
  if (!text_model) return make_unexpected(std::move(text_model.error()));
  auto encoder = image_encoder_open(*image_model, threading);
  if (!encoder) return make_unexpected(std::move(encoder.error()));
  auto labels = label_vectors_ready(set->dir, *text_model, threading);
  if (!labels) return make_unexpected(std::move(labels.error()));
  return std::make_shared<TagModel>(TagModel{std::move(*encoder), std::move(*labels)});
}

ModelCache<TagModel>& tag_model_cache() {
  static ModelCache<TagModel> cache;
  return cache;
}

}  // namespace quillory
