// The scene model opened from the model store (a small generated model with its signature) and
// one picture scored against the built-in labels.
#include "core/tags/image_encoder.h"

#include <gtest/gtest.h>

#include "core/tags/builtin_tag_data.h"
#include "core/tags/tag_image_score.h"
#include "core/tags/tag_scan.h"
#include "mlrt/runtime_loader.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

TEST(ImageEncoder, OpensFromTheStoreEncodesAndScores) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  env.set("XDG_CONFIG_HOME", dir.path().native());
  env.set(std::string(kRuntimePathVariable), (testing::kRuntimeFolder / "libonnxruntime.so.1").native());
  const std::filesystem::path store = dir / "quillory" / "onnx";
  std::filesystem::create_directories(store);
  auto missing = tag_encoder_build({1, false});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the scene model is not installed: download it under Settings \u203a Scenes and objects");

  std::filesystem::copy_file(testing::kTestModels / "scene.onnx", store / kSceneModelFile);
  auto encoder = tag_encoder_build({1, false});
  ASSERT_TRUE(encoder) << encoder.error();
  // A white 512 x 384 thumbnail: every normalised channel is (1 - mean) / std.
  const DecodedImage white{std::vector<std::uint8_t>(512 * 384 * 4, 255), 512, 384};
  auto embedding = (*encoder)->encode(white);
  ASSERT_TRUE(embedding) << embedding.error();
  ASSERT_EQ(embedding->size(), 512u);
  const float m = (1 - 0.48145466f) / 0.26862954f + 2 * (1 - 0.4578275f) / 0.26130258f +
                  3 * (1 - 0.40821073f) / 0.27577711f;
  EXPECT_NEAR((*embedding)[9], 0.01f * m, 1e-4f);
  auto scores = tag_image_score(**encoder, white);
  ASSERT_TRUE(scores) << scores.error();
  // The photo's scores are its embedding's scores against the built-in labels, under their ids.
  const auto expected = label_scores(*embedding, builtin_label_embeddings());
  ASSERT_FALSE(expected.empty()) << "the stand-in labels score the white thumbnail";
  ASSERT_EQ(scores->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*scores)[i].label_id, builtin_vocabulary().labels[expected[i].first].id) << i;
    EXPECT_EQ((*scores)[i].probability, expected[i].second) << i;
  }

  const ModelImageLoader loader;
  const TagOutcome unreadable = tag_thumbnail(loader, dir.path(), (dir / "gone.webp").string(), **encoder);
  EXPECT_TRUE(std::holds_alternative<TagDecodeFailed>(unreadable));
}

}  // namespace
}  // namespace quillory
