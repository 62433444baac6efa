#include "mlrt/face_runners.h"

#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"
#include "mlrt/runtime_loader.h"
#include "mlrt/session.h"

namespace quillory {

namespace {

Result<std::vector<OutputValue>, InferenceError> run_one(InferenceSession& session, std::span<const std::int64_t> shape,
                                                         std::span<const float> data) {
  const TensorInput input{shape, data};
  return session.run(std::span<const TensorInput>(&input, 1));
}

// The face set, with the runtime proven usable for it.
Result<ModelSet, std::string> runtime_ready() {
  auto set = face_model_set();
  if (!set) return make_unexpected(set.error().message());
  if (auto ready = ensure_onnx_runtime(*set); !ready) return make_unexpected(std::move(ready.error()));
  return std::move(*set);
}

}  // namespace

Result<DetectorOutputs, InferenceError> FaceDetector::run(std::span<const std::int64_t> shape,
                                                          std::span<const float> image) {
  std::lock_guard guard(mutex_);
  auto outputs = run_one(*session_, shape, image);
  if (!outputs) return make_unexpected(std::move(outputs.error()));
  DetectorOutputs result;
  const std::vector<std::string>& names = session_->output_names();
  for (std::size_t i = 0; i < outputs->size(); ++i) {
    auto floats = (*outputs)[i].floats(names[i]);
    if (!floats) return make_unexpected(InferenceError::inference(std::move(floats.error())));
    result.names.push_back(names[i]);
    result.values.emplace_back(floats->begin(), floats->end());
  }
  return result;
}

Result<std::vector<float>, InferenceError> FaceEmbedder::embed(std::span<const std::int64_t> shape,
                                                               std::span<const float> face) {
  std::lock_guard guard(mutex_);
  auto outputs = run_one(*session_, shape, face);
  if (!outputs) return make_unexpected(std::move(outputs.error()));
  if (outputs->empty()) return make_unexpected(InferenceError::inference("the embedding model returned no output"));
  auto floats = outputs->front().floats(session_->output_names().front());
  if (!floats) return make_unexpected(InferenceError::inference(std::move(floats.error())));
  return std::vector<float>(floats->begin(), floats->end());
}

Result<std::shared_ptr<FaceDetector>, InferenceError> face_detector_open(const std::filesystem::path& model,
                                                                         const SessionThreading& threading) {
  auto session = InferenceSession::open(model, threading);
  if (!session) return make_unexpected(std::move(session.error()));
  if (auto named = check_output_names((*session)->output_names()); !named) {
    return make_unexpected(InferenceError::inference(named.error()));
  }
  return std::make_shared<FaceDetector>(std::move(*session));
}

Result<std::shared_ptr<FaceEmbedder>, InferenceError> face_embedder_open(const std::filesystem::path& model,
                                                                         const SessionThreading& threading) {
  auto session = InferenceSession::open(model, threading);
  if (!session) return make_unexpected(std::move(session.error()));
  return std::make_shared<FaceEmbedder>(std::move(*session));
}

Result<std::shared_ptr<FaceRunners>, std::string> face_runners_load(const SessionThreading& threading) {
  auto set = runtime_ready();
  if (!set) return make_unexpected(std::move(set.error()));
  auto detector_file = model_file_checked(*set, "scrfd_10g_bnkps.onnx");
  if (!detector_file) return make_unexpected(std::move(detector_file.error()));
  auto embedder_file = model_file_checked(*set, "glintr100.onnx");
  if (!embedder_file) return make_unexpected(std::move(embedder_file.error()));
  auto detector = face_detector_open(*detector_file, threading);
  if (!detector) return make_unexpected(onnx_runtime_error_hint(detector.error().display()));
  set = runtime_ready();
  if (!set) return make_unexpected(std::move(set.error()));
  auto embedder = face_embedder_open(*embedder_file, threading);
  if (!embedder) return make_unexpected(onnx_runtime_error_hint(embedder.error().display()));
  return std::make_shared<FaceRunners>(FaceRunners{std::move(*detector), std::move(*embedder)});
}

FaceRunnersKey face_runners_key(const SessionThreading& threading) {
  auto set = face_model_set();
  return FaceRunnersKey{threading, set ? set->dir : std::filesystem::path()};
}

ModelCache<FaceRunners, FaceRunnersKey>& face_runners_cache() {
  static ModelCache<FaceRunners, FaceRunnersKey> cache;
  return cache;
}

}  // namespace quillory
