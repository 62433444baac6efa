// The program's own table of model files, as it ships (this test program links no stand-in):
// the published digests and sizes, and a file of the right name whose bytes differ refused with
// the published digest named.
#include <gtest/gtest.h>

#include <atomic>

#include "mlrt/model_catalogue.h"
#include "mlrt/model_download.h"
#include "tests/mlrt/download_fixtures.h"
#include "tests/mlrt/model_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::Serve;

class ShippedCatalogue : public ::testing::Test {
 protected:
  ShippedCatalogue() { env.set("XDG_CONFIG_HOME", dir.path().native()); }
  testing::TempDir dir;
  testing::ScopedEnv env;
};

TEST_F(ShippedCatalogue, EveryPublishedFileCarriesItsPublishedDigestAndSize) {
  struct Published {
    std::string file;
    std::uint64_t size;
    std::string sha256;
  };
  const std::vector<Published> published{
      {"scrfd_10g_bnkps.onnx", 16'923'827, "5838f7fe053675b1c7a08b633df49e7af5495cee0493c7dcf6697200b85b5b91"},
      {"glintr100.onnx", 260'694'151, "a7933ea5330113b01c9b60351d8f4c33003f145d8470ac5f0e52ee2effe25c60"},
      {"ch_PP-OCRv5_det_mobile.onnx", 4'819'576, "4d97c44a20d30a81aad087d6a396b08f786c4635742afc391f6621f5c6ae78ae"},
      {"latin_PP-OCRv5_rec_mobile.onnx", 7'904'513, "b20bd37c168a570f583afbc8cd7925603890efbcdc000a59e22c269d160b5f5a"},
      {"ch_PP-OCRv5_rec_mobile.onnx", 16'631'306, "5825fc7ebf84ae7a412be049820b4d86d77620f204a041697b0494669b1742c5"},
      {"cyrillic_PP-OCRv5_rec_mobile.onnx", 8'074'092, "90f761b4bfcce0c8c561c0cb5c887b0971d3ec01c32164bdf7374a35b0982711"},
      {"BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx", 224'005'088,
       "5600024376f572a557870a5eb0afb1e5961636bef4e1e22132025467d0f03333"},
      {"clip-vit-b-32-vision-quantized.onnx", 89'117'001,
       "583fd1110a514667812fee7d684952aaf82a99b959760c8d7dca7e0ab9839299"},
      {"clip-vit-b-32-text-quantized.onnx", 64'504'507,
       "73baab855d406190da9faa498cfedf65f15cf309f4cc7385b7b032e6d08e5c3a"},
  };
  std::vector<ModelSpec> specs = face_model_set()->specs;
  const ModelSet ocr = ocr_pack_model_set({OcrPack::Latin, OcrPack::Cjk, OcrPack::Cyrillic}).value();
  specs.insert(specs.end(), ocr.specs.begin(), ocr.specs.end());
  specs.push_back(subject_model_set()->specs.front());
  const ModelSet tags = tag_model_set().value();
  specs.insert(specs.end(), tags.specs.begin(), tags.specs.end());
  ASSERT_EQ(specs.size(), published.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(specs[i].file, published[i].file);
    EXPECT_EQ(specs[i].size, published[i].size) << specs[i].file;
    EXPECT_EQ(specs[i].sha256, published[i].sha256) << specs[i].file;
    EXPECT_EQ(model_file(specs[i].file).state, ModelFileState::Published) << specs[i].file;
  }
  // The world map is our own build's (tests/core/map checks its digest against the built file).
  EXPECT_EQ(model_file("world-basemap.sqlite").state, ModelFileState::Published);
  EXPECT_EQ(map_pack_model_set_in("unused").specs.front().sha256, model_file("world-basemap.sqlite").sha256);
}

TEST_F(ShippedCatalogue, AFileOfTheRightNameAndWrongBytesFailsNamingThePublishedDigest) {
  testing::ModelServer server;
  server.route("/segment/birefnet-general-swin-v1-tiny/BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx", Serve::Exact,
               "a generated stand-in");
  const ModelSet set = subject_model_set().value();
  // A copy put in the store by hand with the wrong bytes is fetched again, and refused.
  testing::write_file(set.dir / set.specs.front().file, "copied by hand");
  testing::EventLog log;
  std::atomic<bool> cancel{false};
  auto done = download_model_set(set, server.base_url(), log.sink(), cancel);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code, DownloadFailureCode::Checksum);
  const std::string got = testing::sha256_of("a generated stand-in", dir / "scratch");
  EXPECT_EQ(done.error().message,
            "the server's " + set.specs.front().file + " is not the published file, it holds other bytes (expected SHA-256 "
            "5600024376f572a557870a5eb0afb1e5961636bef4e1e22132025467d0f03333, got " + got + ")");
  EXPECT_EQ(testing::read_file(set.dir / set.specs.front().file), "copied by hand");
}

}  // namespace
}  // namespace quillory
