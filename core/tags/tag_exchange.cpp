#include "core/tags/tag_exchange.h"

#include "core/base/path_text.h"
#include "core/derived/artifact_check.h"
#include "core/tags/builtin_tag_data.h"

namespace quillory {

namespace {

// A label from another computer is shown no longer than this in a reason that is logged.
constexpr std::size_t kShownLabelBytes = 64;

std::string shown_label(const std::string& label) {
  if (label.size() <= kShownLabelBytes) return utf8_lossy(label);
  return utf8_lossy(std::string_view(label).substr(0, kShownLabelBytes)) + "… (" + std::to_string(label.size()) +
         " bytes)";
}

}  // namespace

std::optional<std::string> tag_result_refusal(const Vocabulary& vocabulary, const TagsArtifact& artifact) {
  for (const ArtifactTag& tag : artifact.tags) {
    if (vocabulary.find(tag.label_id) == nullptr) {
      return "the label \"" + shown_label(tag.label_id) + "\" is not in this version's vocabulary";
    }
  }
  return std::nullopt;
}

void tag_results_check_install() {
  artifact_tag_check_install([](const TagsArtifact& artifact) {
    return tag_result_refusal(builtin_vocabulary(), artifact);
  });
}

}  // namespace quillory
