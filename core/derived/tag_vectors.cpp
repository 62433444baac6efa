#include "core/derived/tag_vectors.h"

#include "core/library/device_settings.h"

namespace quillory {

std::optional<std::string> tag_vectors_recorded(const Library& library) {
  const std::optional<Json> recorded = device_setting_get(*library.device_settings, kTagVectorsSetting);
  if (!recorded || !recorded->is_string()) return std::nullopt;
  return recorded->get<std::string>();
}

std::optional<std::string> artifact_vectors_refusal(const Library& library, const Artifact& artifact) {
  const auto* tags = std::get_if<TagsArtifact>(&artifact);
  if (tags == nullptr) return std::nullopt;
  const std::optional<std::string> ours = tag_vectors_recorded(library);
  if (ours && tags->vectors == ours) return std::nullopt;
  return "its tags were made with other label vectors (" + tags->vectors.value_or("of unknown version") +
         ") than this computer's (" + ours.value_or("none yet") + ")";
}

void artifact_vectors_stamp(const Library& library, Artifact& artifact) {
  if (auto* tags = std::get_if<TagsArtifact>(&artifact)) tags->vectors = tag_vectors_recorded(library);
}

}  // namespace quillory
