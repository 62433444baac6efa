#pragma once
// Scoring an image embedding against the label embeddings: cosine similarities scaled by 100,
// a softmax over every label, and the labels at probability 0.12 or more, best first, at most 4.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "core/tags/label_embeddings.h"

namespace quillory {

inline constexpr float kTagLogitScale = 100.0f;
inline constexpr float kTagThreshold = 0.12f;
inline constexpr std::size_t kTagsPerAsset = 4;

// (vocabulary index, probability); empty for an embedding of another length, a zero or NaN one.
std::vector<std::pair<std::size_t, float>> label_scores(std::span<const float> embedding,
                                                        const LabelEmbeddings& embeddings);

}  // namespace quillory
