// The scene model built from the model store (small generated models with the published files'
// signatures): the image encoder read by its output's name, the labels' vectors computed with
// the text encoder and kept in the store, and pictures scored against them.
#include "core/tags/image_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/tags/builtin_tag_data.h"
#include "core/tags/label_vectors.h"
#include "core/tags/tag_image_score.h"
#include "core/tags/tag_scan.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/runtime_loader.h"
#include "platform/files.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// A picture of one colour, as the decoders hand it over (RGBA).
DecodedImage picture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  DecodedImage image{{}, 512, 384};
  for (std::size_t i = 0; i < std::size_t{512} * 384; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, 255});
  return image;
}

LabelEmbeddings stored_vectors(const fs::path& file) {
  const std::string bytes = platform::read_file(file).value();
  return label_embeddings_parse(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).value();
}

class SceneModel : public ::testing::Test {
 protected:
  SceneModel() {
    env.set("XDG_CONFIG_HOME", dir.path().native());
    env.set(std::string(kRuntimePathVariable), (testing::kRuntimeFolder / "libonnxruntime.so.1").native());
    fs::create_directories(store);
  }
  void install(const char* model, std::string_view as) {
    fs::copy_file(testing::kTestModels / model, store / as, fs::copy_options::overwrite_existing);
  }
  std::shared_ptr<TagModel> built() {
    auto model = tag_model_build({1, false});
    EXPECT_TRUE(model) << model.error();
    return model ? *model : nullptr;
  }

  testing::TempDir dir;
  testing::ScopedEnv env;
  const fs::path store = dir / "quillory" / "onnx";
  const fs::path vectors = store / kLabelVectorsFile;
};

TEST_F(SceneModel, NeedsBothFilesThenTagsRedPicturesAsDogsAgainstVectorsOfItsTextEncoder) {
  const std::string missing = "the scene model is not installed: download it under Settings \u203a Scenes and objects";
  EXPECT_EQ(tag_model_build({1, false}).error(), missing);
  install("scene.onnx", kSceneImageModelFile);
  EXPECT_EQ(tag_model_build({1, false}).error(), missing);
  install("text_encoder.onnx", kSceneTextModelFile);
  const std::shared_ptr<TagModel> model = built();
  ASSERT_TRUE(model);

  // The vectors: one unit row per label, of this program's version, kept in the store.
  ASSERT_EQ(model->labels->rows(), builtin_vocabulary().labels.size());
  EXPECT_EQ(model->labels->digest, tag_vectors_version_bytes());
  EXPECT_EQ(stored_vectors(vectors).values, model->labels->values);

  // The embedding is the model's `image_embeds`, its second output.
  auto embedding = model->encoder->encode(picture(255, 0, 0));
  ASSERT_TRUE(embedding) << embedding.error();
  ASSERT_EQ(embedding->size(), 512u);
  EXPECT_NEAR((*embedding)[1929 % 510], (1 - 0.48145466f) / 0.26862954f + 0.4578275f / 0.26130258f + 0.40821073f / 0.27577711f,
              1e-4f);
  auto red = tag_image_score(*model, picture(255, 0, 0));
  ASSERT_TRUE(red) << red.error();
  ASSERT_EQ(red->size(), 1u);
  EXPECT_EQ((*red)[0].label_id, "dog");
  EXPECT_GT((*red)[0].probability, 0.99f);
  EXPECT_EQ(tag_image_score(*model, picture(255, 255, 255)).value().size(), 0u);

  // Against any vectors, the scores are those of label_scores under the vocabulary's ids (here
  // the tests' stand-ins, and an encoder that sees the stand-in of "cat" in every picture).
  const LabelEmbeddings stand_ins = stored_vectors(fs::path(QUILLORY_SOURCE_DIR) / "tests/core/tags/data/label-embeddings.bin");
  struct SeesACat final : ImageEncoder {
    std::vector<float> cat;
    Result<std::vector<float>, std::string> encode(const DecodedImage&) override { return cat; }
  };
  auto sees = std::make_shared<SeesACat>();
  sees->cat.assign(stand_ins.values.begin() + 512, stand_ins.values.begin() + 1024);
  const TagModel against_stand_ins{sees, std::make_shared<const LabelEmbeddings>(stand_ins)};
  const auto expected = label_scores(sees->cat, stand_ins);
  const auto scores = tag_image_score(against_stand_ins, picture(0, 0, 0)).value();
  ASSERT_EQ(scores.size(), expected.size());
  EXPECT_EQ(scores[0].label_id, "cat");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(scores[i].label_id, builtin_vocabulary().labels[expected[i].first].id) << i;
    EXPECT_EQ(scores[i].probability, expected[i].second) << i;
  }

  const ModelImageLoader loader;
  EXPECT_TRUE(std::holds_alternative<TagDecodeFailed>(tag_thumbnail(loader, dir.path(), (dir / "gone.webp").string(), *model)));
}

TEST_F(SceneModel, KeepsItsVectorsAndMakesThemAgainWhenTheStoredOnesAreOfAnotherVersionOrDamaged) {
  install("scene.onnx", kSceneImageModelFile);
  install("text_encoder.onnx", kSceneTextModelFile);
  const std::vector<float> computed = built()->labels->values;

  // What the store holds is read, not computed again.
  LabelEmbeddings kept = stored_vectors(vectors);
  std::fill_n(kept.values.begin(), kept.dim, 0.0f);
  kept.values[1] = 1.0f;  // another unit vector for the first label
  ASSERT_NE(computed[1], 1.0f);
  std::ofstream(vectors, std::ios::binary | std::ios::trunc) << label_embeddings_bytes(kept);
  EXPECT_EQ(built()->labels->values[1], 1.0f);

  // Vectors of another version (another text encoder or vocabulary) are made again and replaced.
  kept.digest[0] ^= 1;
  std::ofstream(vectors, std::ios::binary | std::ios::trunc) << label_embeddings_bytes(kept);
  EXPECT_EQ(built()->labels->values, computed);
  EXPECT_EQ(stored_vectors(vectors).digest, tag_vectors_version_bytes());

  // So is a file cut short.
  const std::string whole = label_embeddings_bytes(stored_vectors(vectors));
  std::ofstream(vectors, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 4);
  EXPECT_EQ(built()->labels->values, computed);
  EXPECT_EQ(platform::read_file(vectors).value(), whole);
}

TEST(ImageEncoderOpen, RefusesAModelWithoutTheImageEmbedsOutput) {
  ASSERT_TRUE(ensure_onnx_runtime(ModelSet{testing::kRuntimeFolder, {}, builtin_runtime_package()}));
  EXPECT_EQ(image_encoder_open(testing::kTestModels / "embedder.onnx", {1, false}).error(),
            "the scene model has no output `image_embeds`, so it is not the published image encoder");
}

}  // namespace
}  // namespace quillory
