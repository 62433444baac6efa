#include "mlrt/model_catalogue.h"

#include <gtest/gtest.h>

#include "mlrt/model_store.h"
#include "tests/mlrt/download_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

std::vector<std::string> files_of(const ModelSet& set) {
  std::vector<std::string> files;
  for (const ModelSpec& spec : set.specs) files.push_back(spec.file);
  return files;
}

class Catalogue : public ::testing::Test {
 protected:
  Catalogue() { env.set("XDG_CONFIG_HOME", dir.path().native()); }
  testing::TempDir dir;
  testing::ScopedEnv env;
};

TEST_F(Catalogue, TheOverrideReplacesOnlyTheBuiltInBaseWithOneSlashBetween) {
  const std::string detector = face_model_set()->specs.front().url;
  ASSERT_TRUE(detector.starts_with("https://"));
  const std::string path = "/face/auraface-v1/scrfd_10g_bnkps.onnx";
  ASSERT_TRUE(detector.ends_with(path));
  EXPECT_EQ(model_download_url(detector, std::nullopt), detector);
  EXPECT_EQ(model_download_url(detector, "http://127.0.0.1:9/"), "http://127.0.0.1:9" + path);
  EXPECT_EQ(model_download_url(detector, "http://127.0.0.1:9//"), "http://127.0.0.1:9" + path);
  EXPECT_EQ(model_download_url("https://elsewhere.example/x.onnx", "http://127.0.0.1:9"),
            "https://elsewhere.example/x.onnx");
}

TEST_F(Catalogue, TheVariableWinsOverTheSavedServerAndNeitherMeansTheBuiltInOne) {
  EXPECT_EQ(model_server_override(std::nullopt), std::nullopt);
  EXPECT_EQ(model_server_override("http://saved.test"), "http://saved.test");
  env.set("QUILLORY_MODELS_URL", "http://mirror.test/base/");
  EXPECT_EQ(model_server_override("http://saved.test"), "http://mirror.test/base/");
  EXPECT_EQ(model_server_override(std::nullopt), "http://mirror.test/base/");
  env.set("QUILLORY_MODELS_URL", "bad\xff");
  EXPECT_EQ(model_server_override("http://saved.test"), "http://saved.test");
}

TEST_F(Catalogue, AServerAddressIsAnHttpOrHttpsAddressAServerPathCanFollow) {
  const std::pair<const char*, const char*> taken[] = {
      {"http://mirror-host:8000", "http://mirror-host:8000"},
      {"  https://models.example/quillory/  ", "https://models.example/quillory/"},
      {"HTTP://192.168.1.20:8000", "HTTP://192.168.1.20:8000"},
      {"http://[::1]:8000", "http://[::1]:8000"},
  };
  for (const auto& [text, address] : taken) EXPECT_EQ(model_server_address_check(text).value_or("refused"), address) << text;
  const std::pair<const char*, const char*> refused[] = {
      {"", "the address is empty"},
      {"mirror-host:8000", "does not begin with http:// or https://"},
      {"ftp://mirror-host/", "does not begin with http:// or https://"},
      {"file:///srv/models", "does not begin with http:// or https://"},
      {"http://", "is not a web address"},
      {"http://mirror host:8000", "is not a web address"},
      {"http://me:secret@mirror-host", "holds a user name or password"},
      {"http://mirror-host/?x=1", "holds a query or a fragment"},
      {"http://mirror-host/#top", "holds a query or a fragment"},
  };
  for (const auto& [text, why] : refused) {
    auto checked = model_server_address_check(text);
    ASSERT_FALSE(checked) << text;
    EXPECT_NE(checked.error().find(why), std::string::npos) << text << ": " << checked.error();
  }
  EXPECT_EQ(model_server_address_check(std::string("http://mirror-host/a\0b", 22)).error(), "the address holds a NUL character");
  EXPECT_EQ(model_server_address_check("http://" + std::string(70'000, 'a')).error(),
            "the server's name is 70000 characters long; no name is longer than 253");
  EXPECT_TRUE(model_server_address_check("http://" + std::string(253, 'a') + ":8000"));
}

TEST_F(Catalogue, SetsListTheirFilesInOrderInTheStoreWithTheRuntimePackage) {
  auto faces = face_model_set();
  ASSERT_TRUE(faces);
  EXPECT_EQ(faces->dir, dir / "quillory" / "onnx");
  EXPECT_EQ(files_of(*faces), (std::vector<std::string>{"scrfd_10g_bnkps.onnx", "glintr100.onnx"}));
  ASSERT_TRUE(faces->runtime);
  EXPECT_EQ(faces->runtime->file, "libonnxruntime.so.1");
  EXPECT_EQ(faces->runtime->size, 113'507'888u);

  EXPECT_EQ(files_of(*ocr_pack_model_set({OcrPack::Cjk, OcrPack::Latin})),
            (std::vector<std::string>{"ch_PP-OCRv5_det_mobile.onnx", "ch_PP-OCRv5_rec_mobile.onnx",
                                      "latin_PP-OCRv5_rec_mobile.onnx"}));
  EXPECT_EQ(files_of(*ocr_pack_model_set({OcrPack::Latin, OcrPack::Latin})),
            (std::vector<std::string>{"ch_PP-OCRv5_det_mobile.onnx", "latin_PP-OCRv5_rec_mobile.onnx"}));
  EXPECT_EQ(files_of(*ocr_pack_model_set({})), (std::vector<std::string>{"ch_PP-OCRv5_det_mobile.onnx"}));

  auto map = map_pack_model_set();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->dir, dir / "quillory" / "map");
  EXPECT_FALSE(map->runtime);
}

TEST_F(Catalogue, StatusTellsAFileWithOtherBytesFromThePublishedOneAndListsTheRuntimeLibraryLast) {
  auto faces = face_model_set().value();
  testing::write_file(faces.dir / "glintr100.onnx", "truncated");  // present, but not the published file
  testing::write_file(faces.dir / "unlisted.onnx", "x");
  faces.specs.front().sha256 = sha256_hex("the detector");
  testing::write_file(faces.dir / "scrfd_10g_bnkps.onnx", "the detector");
  auto json = model_status_list_to_json(model_set_status(faces));
  ASSERT_TRUE(json);
  EXPECT_EQ(json->size(), 3u);
  EXPECT_EQ((*json)[0], (Json{{"filename", "scrfd_10g_bnkps.onnx"},
                              {"path", (faces.dir / "scrfd_10g_bnkps.onnx").native()},
                              {"present", true},
                              {"published", true}}));
  EXPECT_EQ((*json)[1]["present"], true);
  EXPECT_EQ((*json)[1]["published"], false);
  EXPECT_EQ((*json)[2]["filename"], "libonnxruntime.so.1");
  EXPECT_EQ((*json)[2]["present"], false);
  EXPECT_EQ(model_file_verdict(faces, "glintr100.onnx"), ModelFileVerdict::NotPublished);
  EXPECT_EQ(model_file_verdict(faces, "libonnxruntime.so.1"), ModelFileVerdict::Missing);
  EXPECT_EQ(model_file_verdict(faces, "unlisted.onnx"), ModelFileVerdict::Missing);
  EXPECT_TRUE(model_set_is_installed(faces, "glintr100.onnx"));
  EXPECT_FALSE(model_set_is_installed(faces, "unlisted.onnx"));
  EXPECT_EQ(model_set_status(*map_pack_model_set()).size(), 1u);

  faces.dir = dir / "bad\xff";
  EXPECT_EQ(model_status_list_to_json(model_set_status(faces)).error(), "path contains invalid UTF-8 characters");
}

TEST_F(Catalogue, DigestsCompareIgnoringCaseButNotLength) {
  const std::filesystem::path file = dir / "model.onnx";
  testing::write_file(file, "abc");
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(file_sha256_hex(file).value(), digest);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(digest_equal(digest, upper));
  EXPECT_FALSE(digest_equal(digest, digest.substr(1)));
  EXPECT_FALSE(file_sha256_hex(dir / "missing"));
}

}  // namespace
}  // namespace quillory
