/*
 * Loads the face detector and embedder from a model store on disk, runs both, and checks the error
 * text when a model or the runtime library is not as expected. The fixture first points the
 * configuration folder and the runtime path at test locations through environment variables. Each
 * test then copies models into the store under the names the loader looks for, and only after that
 * calls face_runners_load.
 */
#include "mlrt/face_runners.h"

#include <gtest/gtest.h>

#include <array>

#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"
#include "mlrt/runtime_loader.h"
#include "tests/mlrt/download_fixtures.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

class FaceRunnersTest : public ::testing::Test {
 protected:
  FaceRunnersTest() {
    env.set("XDG_CONFIG_HOME", dir.path().native());
    env.set(std::string(kRuntimePathVariable), (testing::kRuntimeFolder / "libonnxruntime.so.1").native());
    std::filesystem::create_directories(store);
  }
  // The copy throws when the target name already exists, so a test that swaps a model removes the
  // old file first.
  void install(const char* model, const char* as) {
    std::filesystem::copy_file(testing::kTestModels / model, store / as);
  }
  // Declared before store, whose initialiser uses it: members are initialised in this order, and
  // the constructor body then creates the folder.
  testing::TempDir dir;
  testing::ScopedEnv env;
  std::filesystem::path store = dir / "quillory" / "onnx";
};

TEST_F(FaceRunnersTest, BothRunnersOpenFromTheStoreAndRunTheirModels) {
  install("scrfd.onnx", "scrfd_10g_bnkps.onnx");
  install("embedder.onnx", "glintr100.onnx");
  auto runners = face_runners_load({2, false});
  ASSERT_TRUE(runners) << runners.error();
  EXPECT_EQ((*runners)->detector->score_threshold(), 0.5f);
  EXPECT_EQ((*runners)->detector->nms_threshold(), 0.4f);

  // The detector's nine maps: scores, boxes and landmarks of three strides.
  std::vector<float> image(3 * 640 * 640, 0.25f);
  // The shape's product must match the buffer: 1 x 3 x 640 x 640 is 1,228,800 floats, the size of
  // the image above.
  const std::array<std::int64_t, 4> image_shape{1, 3, 640, 640};
  auto detected = (*runners)->detector->run(image_shape, image);
  ASSERT_TRUE(detected) << detected.error().display();
  EXPECT_EQ(detected->names.size(), 9u);

  std::vector<float> face(3 * 112 * 112, 1.0f);
  const std::array<std::int64_t, 4> face_shape{1, 3, 112, 112};
  auto embedding = (*runners)->embedder->embed(face_shape, face);
  ASSERT_TRUE(embedding) << embedding.error().display();
  ASSERT_EQ(embedding->size(), 512u);
  EXPECT_NEAR((*embedding)[1], 0.012f, 1e-6);
}

// Only the detector's bytes are wrong; the embedder is in place, so the refusal can come from the
// digest check alone.
TEST_F(FaceRunnersTest, AModelCopiedInWithOtherBytesIsRefusedBeforeAnySessionOpensIt) {
  install("detector.onnx", "scrfd_10g_bnkps.onnx");
  install("embedder.onnx", "glintr100.onnx");
  // Relies on the detector being the first entry of the face model set.
  const std::string expected = face_model_set()->specs.front().sha256;
  const std::string got = file_sha256_hex(store / "scrfd_10g_bnkps.onnx").value();
  auto runners = face_runners_load({1, false});
  ASSERT_FALSE(runners);
  EXPECT_EQ(runners.error(), "scrfd_10g_bnkps.onnx in " + store.string() + " is not the published file (expected " +
                                 expected + ", got " + got + "), so it is not loaded: download it again to replace it");
  // The right file in its place loads (its verdict is not kept past a change of the file).
  std::filesystem::remove(store / "scrfd_10g_bnkps.onnx");
  // Same name, new bytes: the load below passes only if the digest is worked out again for the
  // changed file.
  install("scrfd.onnx", "scrfd_10g_bnkps.onnx");
  EXPECT_TRUE(face_runners_load({1, false}));
}

// The detector is valid here, so the load gets past it and the error has to name the embedder's
// file.
TEST_F(FaceRunnersTest, AMissingEmbedderFailsTheLoadWithTheRuntimeText) {
  install("scrfd.onnx", "scrfd_10g_bnkps.onnx");
  auto runners = face_runners_load({1, false});
  ASSERT_FALSE(runners);
  EXPECT_TRUE(runners.error().starts_with("inference error: ")) << runners.error();
  EXPECT_NE(runners.error().find("glintr100.onnx"), std::string::npos) << runners.error();
}

TEST_F(FaceRunnersTest, WithoutARuntimeLibraryNoSessionIsTriedAndBothPlacesAreNamed) {
  // Takes back the path the fixture's constructor set. Both models are installed, so the missing
  // library is the only reason left for the load to fail.
  env.set(std::string(kRuntimePathVariable), std::nullopt);
  install("scrfd.onnx", "scrfd_10g_bnkps.onnx");
  install("embedder.onnx", "glintr100.onnx");
  auto runners = face_runners_load({1, false});
  ASSERT_FALSE(runners);
  EXPECT_TRUE(runners.error().starts_with("the ONNX Runtime library (libonnxruntime.so.1) was not found. Searched: "))
      << runners.error();
  // The store folder itself is among the places searched, so its full path has to appear in the
  // message.
  EXPECT_NE(runners.error().find((store / "libonnxruntime.so.1").native()), std::string::npos);
}

}  // namespace
}  // namespace quillory
