// The labels' vectors computed with a text encoder of the published one's signature (a small
// generated model: per token a 1 at id mod 510, summed over the unmasked tokens).
#include "core/tags/label_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "core/tags/builtin_tag_data.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/runtime_loader.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

class LabelVectors : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ready = ensure_onnx_runtime(ModelSet{testing::kRuntimeFolder, {}, builtin_runtime_package()});
    ASSERT_TRUE(ready) << ready.error();
  }
  std::unique_ptr<InferenceSession> session(const char* model) {
    auto opened = InferenceSession::open(testing::kTestModels / model, {1, false});
    EXPECT_TRUE(opened) << opened.error().text;
    return opened ? std::move(*opened) : nullptr;
  }
};

TEST_F(LabelVectors, AreTheEncodersUnitVectorsOfThePromptsTokensInVocabularyOrder) {
  const Vocabulary& vocabulary = builtin_vocabulary();
  const std::array<std::uint8_t, 32> version{9};
  const auto encoder = session("text_encoder.onnx");
  ASSERT_TRUE(encoder);
  auto vectors = label_vectors_compute(*encoder, vocabulary, builtin_clip_tokenizer(), version);
  ASSERT_TRUE(vectors) << vectors.error();
  EXPECT_EQ(vectors->dim, 512u);
  EXPECT_EQ(vectors->digest, version);
  ASSERT_EQ(vectors->rows(), vocabulary.labels.size());
  const auto row = [&](std::size_t label) {
    return std::vector<float>(vectors->values.begin() + static_cast<std::ptrdiff_t>(label * 512),
                              vectors->values.begin() + static_cast<std::ptrdiff_t>((label + 1) * 512));
  };
  // "a dog": its four tokens, marks included, and nothing of the padding (id 0, bucket 0).
  std::vector<float> dog(512, 0.0f);
  for (std::int64_t id : {kClipStartOfText, std::int64_t{320}, std::int64_t{1929}, kClipEndOfText}) dog[id % 510] = 0.5f;
  EXPECT_EQ(row(0), dog);
  // "a chicken, a hen": "a" twice.
  ASSERT_EQ(vocabulary.labels[8].prompt, "a chicken, a hen");
  EXPECT_NEAR(row(8)[320], 2.0f / 3.0f, 1e-6f);
  for (std::size_t label = 0; label < vectors->rows(); ++label) {
    double squares = 0;
    for (float v : row(label)) squares += double(v) * v;
    EXPECT_NEAR(std::sqrt(squares), 1.0, 1e-6) << label;
  }
}

// Stored vectors whose values were damaged under an intact header (NaN, or no longer of unit
// length) would silently make no tag: they are made again and stored in their place.
TEST_F(LabelVectors, StoredVectorsThatAreNotFiniteUnitVectorsAreMadeAgain) {
  const testing::TempDir store;
  const auto model = testing::kTestModels / "text_encoder.onnx";
  const std::filesystem::path file = store.path() / kLabelVectorsFile;
  auto made = label_vectors_ready(store.path(), model, {1, false});
  ASSERT_TRUE(made) << made.error();
  const std::vector<float> good = (*made)->values;
  const auto size = std::filesystem::file_size(file);
  for (const float damage : {std::numeric_limits<float>::quiet_NaN(), 0.5f}) {
    SCOPED_TRACE(damage);
    {
      std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
      out.seekp(static_cast<std::streamoff>(kLabelEmbeddingsHeader));
      const std::vector<float> values(good.size(), damage);
      out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
    }
    ASSERT_EQ(std::filesystem::file_size(file), size);
    auto ready = label_vectors_ready(store.path(), model, {1, false});
    ASSERT_TRUE(ready) << ready.error();
    EXPECT_EQ((*ready)->values, good);
    auto again = label_vectors_ready(store.path(), std::filesystem::path("/nonexistent/model.onnx"), {1, false});
    ASSERT_TRUE(again) << "the vectors made again were stored: " << again.error();
    EXPECT_EQ((*again)->values, good);
  }
}

TEST_F(LabelVectors, RefuseAnotherModelAndAPromptLongerThanTheContext) {
  const auto image_encoder = session("scene.onnx");
  const auto text_encoder = session("text_encoder.onnx");
  ASSERT_TRUE(image_encoder && text_encoder);
  EXPECT_EQ(label_vectors_compute(*image_encoder, builtin_vocabulary(), builtin_clip_tokenizer(), {}).error(),
            "the scene text encoder has no input `input_ids`");
  std::string words;
  for (int i = 0; i < 80; ++i) words += " dog";
  auto long_prompt = vocabulary_parse("id\tprompt\ten\tde\tfr\tit\thu\tru\tja\tzh\nmany\t" + words + "\ta\tb\tc\td\te\tf\tg\th\n");
  ASSERT_TRUE(long_prompt);
  EXPECT_EQ(label_vectors_compute(*text_encoder, *long_prompt, builtin_clip_tokenizer(), {}).error(),
            "the prompt of the label many is 82 tokens long, more than the text encoder's 77");
}

}  // namespace
}  // namespace quillory
