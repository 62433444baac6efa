#include "core/tags/tag_image_score.h"

#include "core/tags/builtin_tag_data.h"
#include "core/tags/label_scores.h"

namespace quillory {

Result<std::vector<TagScore>, std::string> tag_image_score(ImageEncoder& encoder, const DecodedImage& image) {
  auto embedding = encoder.encode(image);
  if (!embedding) return make_unexpected(std::move(embedding.error()));
  const Vocabulary& vocabulary = builtin_vocabulary();
  std::vector<TagScore> scores;
  for (const auto& [index, probability] : label_scores(*embedding, builtin_label_embeddings())) {
    scores.push_back(TagScore{vocabulary.labels[index].id, probability});
  }
  return scores;
}

}  // namespace quillory
