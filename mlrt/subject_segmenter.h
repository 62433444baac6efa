#pragma once
// Select Subject's model: a photo of any size in, its 1024 x 1024 subject mask out (255 subject,
// 0 background), stretched over the whole photo frame.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"
#include "core/editor/mask/subject_mask.h"
#include "mlrt/model_cache.h"
#include "mlrt/session.h"

namespace quillory {

inline constexpr std::uint32_t kSubjectSide = 1024;
inline constexpr std::string_view kSubjectModelFile = "BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx";

class SubjectSegmenter {
 public:
  virtual ~SubjectSegmenter() = default;
  // Blocking and compute-heavy; safe to call from several threads.
  virtual Result<SubjectMask, std::string> segment(const DecodedImage& photo) = 0;
};

class OnnxSubjectSegmenter final : public SubjectSegmenter {
 public:
  explicit OnnxSubjectSegmenter(std::unique_ptr<InferenceSession> session) : session_(std::move(session)) {}
  Result<SubjectMask, std::string> segment(const DecodedImage& photo) override;

 private:
  std::mutex mutex_;
  std::unique_ptr<InferenceSession> session_;  // guarded by mutex_: one inference at a time
};

// The photo squeezed to 1024 x 1024 (separable triangle filter, rows first) and normalised into
// three planes with the ImageNet means and deviations; alpha is ignored.
std::vector<float> subject_preprocess(const DecodedImage& photo);

// side x side bytes of round(255 * sigmoid(x)), NaN as 0; none for another number of values.
std::optional<SubjectMask> subject_mask_from_logits(std::span<const float> logits, std::uint32_t side);

// The subject set's model opened once the runtime is proven usable; "the Select Subject model is
// not installed — download it from the subject panel" when the file is missing. Blocking.
Result<std::shared_ptr<SubjectSegmenter>, std::string> subject_segmenter_load(const SessionThreading& threading);

ModelCache<SubjectSegmenter>& subject_segmenter_cache();

}  // namespace quillory
