#include "core/tags/tag_image_score.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/tags/builtin_tag_data.h"

namespace quillory {

Result<std::vector<TagScore>, std::string> tag_image_score(const TagModel& model, const DecodedImage& image) {
  auto embedding = model.encoder->encode(image);
  if (!embedding) return make_unexpected(std::move(embedding.error()));
  const Vocabulary& vocabulary = builtin_vocabulary();
  std::vector<TagScore> scores;
  for (const auto& [index, probability] : label_scores(*embedding, *model.labels)) {
    scores.push_back(TagScore{vocabulary.labels[index].id, probability});
  }
  return scores;
}

std::vector<std::pair<std::size_t, float>> label_scores(std::span<const float> embedding,
                                                        const LabelEmbeddings& embeddings) {
  if (embeddings.dim == 0 || embedding.size() != embeddings.dim) return {};
  float squares = 0.0f;
  for (float v : embedding) squares += v * v;
  const float length = std::sqrt(squares);
  if (!(length > std::numeric_limits<float>::epsilon())) return {};
  const std::size_t rows = embeddings.rows();
  if (rows == 0) return {};

  std::vector<float> logits(rows);
  float largest = -std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < rows; ++i) {
    const float* row = embeddings.values.data() + i * embeddings.dim;
    float dot = 0.0f;
    for (std::size_t k = 0; k < embeddings.dim; ++k) dot += embedding[k] * row[k];
    logits[i] = dot * kTagLogitScale / length;
    if (!std::isnan(logits[i])) largest = std::max(largest, logits[i]);
  }
  float sum = 0.0f;
  for (float& logit : logits) {
    logit = std::exp(logit - largest);
    sum += logit;
  }
  std::vector<std::pair<std::size_t, float>> kept;
  for (std::size_t i = 0; i < rows; ++i) {
    const float probability = logits[i] / sum;
    if (probability >= kTagThreshold) kept.emplace_back(i, probability);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (kept.size() > kTagsPerAsset) kept.resize(kTagsPerAsset);
  return kept;
}

}  // namespace quillory
