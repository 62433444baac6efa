#include "mlrt/subject_segmenter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"
#include "mlrt/runtime_loader.h"
#include "mlrt/session.h"

namespace quillory {

namespace {

constexpr std::size_t kPlane = std::size_t{kSubjectSide} * kSubjectSide;

// One pass's taps for each output position: the first source index and the normalised weights.
struct Taps {
  std::size_t first = 0;
  std::vector<float> weights;
};

std::vector<Taps> triangle_taps(std::uint32_t source, std::uint32_t target) {
  const float ratio = static_cast<float>(source) / static_cast<float>(target);
  const float scale = std::max(1.0f, ratio);
  std::vector<Taps> taps(target);
  for (std::uint32_t r = 0; r < target; ++r) {
    const float centre = (static_cast<float>(r) + 0.5f) * ratio;
    const auto last = static_cast<std::int64_t>(source) - 1;
    const std::int64_t first = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(centre - scale)), 0, last);
    const std::int64_t end =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(centre + scale)), first + 1, static_cast<std::int64_t>(source));
    Taps& tap = taps[r];
    tap.first = static_cast<std::size_t>(first);
    float sum = 0;
    for (std::int64_t j = first; j < end; ++j) {
      const float weight = std::max(0.0f, 1.0f - std::fabs((static_cast<float>(j) - (centre - 0.5f)) / scale));
      tap.weights.push_back(weight);
      sum += weight;
    }
    if (sum > 0) {
      for (float& weight : tap.weights) weight /= sum;
    }
  }
  return taps;
}

// The photo's bytes at 1024 x 1024.
std::vector<std::uint8_t> squeezed(const DecodedImage& photo) {
  const std::size_t out_bytes = kPlane * 4;
  if (photo.width == kSubjectSide && photo.height == kSubjectSide) return photo.pixels;
  if (photo.width == 0 || photo.height == 0) return std::vector<std::uint8_t>(out_bytes, 0);
  const std::vector<Taps> rows = triangle_taps(photo.height, kSubjectSide);
  std::vector<float> vertical(std::size_t{photo.width} * kSubjectSide * 4, 0.0f);
  const std::size_t stride = std::size_t{photo.width} * 4;
  for (std::uint32_t r = 0; r < kSubjectSide; ++r) {
    float* out = &vertical[r * stride];
    for (std::size_t k = 0; k < rows[r].weights.size(); ++k) {
      const std::uint8_t* in = &photo.pixels[(rows[r].first + k) * stride];
      const float weight = rows[r].weights[k];
      for (std::size_t i = 0; i < stride; ++i) out[i] += weight * static_cast<float>(in[i]);
    }
  }
  const std::vector<Taps> columns = triangle_taps(photo.width, kSubjectSide);
  std::vector<std::uint8_t> out(out_bytes);
  for (std::uint32_t r = 0; r < kSubjectSide; ++r) {
    const float* row = &vertical[r * stride];
    for (std::uint32_t c = 0; c < kSubjectSide; ++c) {
      std::array<float, 4> value{};
      for (std::size_t k = 0; k < columns[c].weights.size(); ++k) {
        const float* pixel = &row[(columns[c].first + k) * 4];
        for (int channel = 0; channel < 4; ++channel) value[channel] += columns[c].weights[k] * pixel[channel];
      }
      for (int channel = 0; channel < 4; ++channel) {
        out[(std::size_t{r} * kSubjectSide + c) * 4 + channel] =
            static_cast<std::uint8_t>(std::round(std::clamp(value[channel], 0.0f, 255.0f)));
      }
    }
  }
  return out;
}

}  // namespace

std::vector<float> subject_preprocess(const DecodedImage& photo) {
  static constexpr std::array<float, 3> kMean = {0.485f, 0.456f, 0.406f};
  static constexpr std::array<float, 3> kStd = {0.229f, 0.224f, 0.225f};
  const std::vector<std::uint8_t> bytes = squeezed(photo);
  std::vector<float> planes(kPlane * 3);
  for (std::size_t at = 0; at < kPlane; ++at) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      planes[channel * kPlane + at] = (static_cast<float>(bytes[at * 4 + channel]) / 255.0f - kMean[channel]) / kStd[channel];
    }
  }
  return planes;
}

std::optional<SubjectMask> subject_mask_from_logits(std::span<const float> logits, std::uint32_t side) {
  if (logits.size() != std::size_t{side} * side) return std::nullopt;
  SubjectMask mask{side, side, std::vector<std::uint8_t>(logits.size())};
  for (std::size_t i = 0; i < logits.size(); ++i) {
    const float x = logits[i];
    if (std::isnan(x)) continue;
    const float p = 1.0f / (1.0f + std::exp(-x));
    mask.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::round(p * 255.0f), 0.0f, 255.0f));
  }
  return mask;
}

Result<SubjectMask, std::string> OnnxSubjectSegmenter::segment(const DecodedImage& photo) {
  const std::vector<float> input = subject_preprocess(photo);
  static constexpr std::array<std::int64_t, 4> kShape = {1, 3, kSubjectSide, kSubjectSide};
  std::lock_guard guard(mutex_);
  auto output = session_run_first_output(*session_, kShape, input);
  if (!output) return make_unexpected(std::move(output.error()));
  std::optional<SubjectMask> mask = subject_mask_from_logits(output->values, kSubjectSide);
  if (!mask) {
    return make_unexpected("output `" + session_->output_names().front() + "` has " +
                           std::to_string(output->values.size()) + " values, expected " + std::to_string(kPlane));
  }
  return std::move(*mask);
}

Result<std::shared_ptr<SubjectSegmenter>, std::string> subject_segmenter_load(const SessionThreading& threading) {
  auto set = subject_model_set();
  if (!set) return make_unexpected(set.error().message());
  if (auto ready = ensure_onnx_runtime(*set); !ready) return make_unexpected(std::move(ready.error()));
  const std::filesystem::path model = set->dir / std::string(kSubjectModelFile);
  std::error_code error;
  if (!std::filesystem::exists(model, error)) {
    return make_unexpected(std::string("the Select Subject model is not installed — download it from the subject panel"));
  }
  auto checked = model_file_checked(*set, std::string(kSubjectModelFile));
  if (!checked) return make_unexpected(std::move(checked.error()));
  auto session = InferenceSession::open(*checked, threading);
  if (!session) return make_unexpected(onnx_runtime_error_hint("subject segmentation failed: " + session.error().text));
  return std::shared_ptr<SubjectSegmenter>(std::make_shared<OnnxSubjectSegmenter>(std::move(*session)));
}

ModelCache<SubjectSegmenter>& subject_segmenter_cache() {
  static ModelCache<SubjectSegmenter> cache;
  return cache;
}

}  // namespace quillory
