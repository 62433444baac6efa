// Which tag results of other computers this version takes over: those of its own vocabulary.
#include "core/tags/tag_exchange.h"

#include <gtest/gtest.h>

#include "core/derived/artifact_check.h"
#include "core/tags/builtin_tag_data.h"

namespace quillory {
namespace {

TagsArtifact tagged(std::vector<std::string> labels) {
  TagsArtifact artifact{ArtifactOutcome::Done, {}, "text", std::nullopt};
  for (std::string& label : labels) artifact.tags.push_back({std::move(label), 0.5});
  return artifact;
}

TEST(TagExchange, OnlyThisVersionsLabelsAreTakenOver) {
  const Vocabulary& vocabulary = builtin_vocabulary();
  EXPECT_EQ(tag_result_refusal(vocabulary, tagged({"beach", "dog"})), std::nullopt);
  EXPECT_EQ(tag_result_refusal(vocabulary, tagged({})), std::nullopt);
  EXPECT_EQ(tag_result_refusal(vocabulary, tagged({"beach", "evil-label"})),
            "the label \"evil-label\" is not in this version's vocabulary");
  // A label of any length is named by its beginning.
  EXPECT_EQ(tag_result_refusal(vocabulary, tagged({std::string(100'000, 'a')})),
            "the label \"" + std::string(64, 'a') + "… (100000 bytes)\" is not in this version's vocabulary");
}

TEST(TagExchange, InstalledTheExchangeAsksIt) {
  EXPECT_EQ(artifact_refusal(Artifact(tagged({"beach"}))), "this program knows no scene tag vocabulary");
  tag_results_check_install();
  EXPECT_EQ(artifact_refusal(Artifact(tagged({"beach"}))), std::nullopt);
  EXPECT_EQ(artifact_refusal(Artifact(tagged({"evil-label"}))),
            "the label \"evil-label\" is not in this version's vocabulary");
  artifact_tag_check_install(nullptr);
}

}  // namespace
}  // namespace quillory
