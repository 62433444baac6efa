#pragma once
// One picture's labels: encoded by the scene model and scored against the labels' vectors.
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"
#include "core/tags/image_encoder.h"
#include "core/tags/label_embeddings.h"

namespace quillory {

struct TagScore {
  std::string label_id;
  float probability = 0.0f;
};

// At most four, best first; an empty list when no label reaches the threshold. The error is the
// encoder's text. The vectors hold one row per built-in label, in vocabulary order.
Result<std::vector<TagScore>, std::string> tag_image_score(const TagModel& model, const DecodedImage& image);

// Scoring an image embedding against the label embeddings: cosine similarities scaled by 100,
// a softmax over every label, and the labels at probability 0.12 or more, best first, at most 4.

inline constexpr float kTagLogitScale = 100.0f;
inline constexpr float kTagThreshold = 0.12f;
inline constexpr std::size_t kTagsPerAsset = 4;

// (vocabulary index, probability); empty for an embedding of another length, a zero or NaN one.
std::vector<std::pair<std::size_t, float>> label_scores(std::span<const float> embedding,
                                                        const LabelEmbeddings& embeddings);

}  // namespace quillory
