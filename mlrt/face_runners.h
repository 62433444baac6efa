#pragma once
// The face detector and embedder sessions and the pair the face scan uses. Each object keeps its
// session behind its own mutex, so one inference at a time runs per model; the detection and
// alignment arithmetic around them belongs to the faces pipeline.
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/base/result.h"
#include "mlrt/model_cache.h"
#include "mlrt/session.h"

namespace quillory {

// The detector's outputs of one run: each declared output's floats, in declared order.
struct DetectorOutputs {
  std::vector<std::string> names;
  std::vector<std::vector<float>> values;
};

class FaceDetector {
 public:
  static constexpr float kScoreThreshold = 0.5f;
  static constexpr float kNmsThreshold = 0.4f;

  explicit FaceDetector(std::unique_ptr<InferenceSession> session) : session_(std::move(session)) {}
  // Runs the model on one prepared image tensor; every output must be a plausible tensor.
  Result<DetectorOutputs, InferenceError> run(std::span<const std::int64_t> shape, std::span<const float> image);
  float score_threshold() const { return kScoreThreshold; }
  float nms_threshold() const { return kNmsThreshold; }

 private:
  std::mutex mutex_;
  std::unique_ptr<InferenceSession> session_;  // guarded by mutex_
};

class FaceEmbedder {
 public:
  explicit FaceEmbedder(std::unique_ptr<InferenceSession> session) : session_(std::move(session)) {}
  // The embedding of one aligned face tensor.
  Result<std::vector<float>, InferenceError> embed(std::span<const std::int64_t> shape, std::span<const float> face);

 private:
  std::mutex mutex_;
  std::unique_ptr<InferenceSession> session_;  // guarded by mutex_
};

struct FaceRunners {
  std::shared_ptr<FaceDetector> detector;
  std::shared_ptr<FaceEmbedder> embedder;
};

Result<std::shared_ptr<FaceDetector>, InferenceError> face_detector_open(const std::filesystem::path& model,
                                                                         const SessionThreading& threading);
Result<std::shared_ptr<FaceEmbedder>, InferenceError> face_embedder_open(const std::filesystem::path& model,
                                                                         const SessionThreading& threading);

// Builds the face set, makes sure the runtime is usable, and opens both runners from the set's
// folder. Blocking: the cache runs it on a blocking thread.
Result<std::shared_ptr<FaceRunners>, std::string> face_runners_load(const SessionThreading& threading);

// What the held face runners were opened with: the threading and the folder their files were
// read from, so that runners of another model store (another user home, say) are never served.
struct FaceRunnersKey {
  SessionThreading threading;
  std::filesystem::path folder;
  friend bool operator==(const FaceRunnersKey&, const FaceRunnersKey&) = default;
};
// The key for this threading and the face models' folder of now.
FaceRunnersKey face_runners_key(const SessionThreading& threading);

// The process's face runners, keyed by scan_session_threading() and their folder.
ModelCache<FaceRunners, FaceRunnersKey>& face_runners_cache();

}  // namespace quillory
