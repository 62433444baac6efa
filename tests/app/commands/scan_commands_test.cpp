// The text and tag scans and the recognition of one photo, as the page calls them over its
// WebSocket, on a created library with generated models in the model store.
#include <gtest/gtest.h>

#include <fstream>

#include "app/state/library_state.h"
#include "core/compute/compute_pools.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/background_slot.h"
#include "core/derived/artifact.h"
#include "core/derived/share.h"
#include "core/derived/tag_vectors.h"
#include "core/library/device_settings.h"
#include "core/tags/label_vectors.h"
#include "mlrt/runtime_loader.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/bmp_file.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

class ScanCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    computer.env.set(std::string(kRuntimePathVariable), (testing::kRuntimeFolder / "libonnxruntime.so.1").native());
    pools.resize(PerformanceMode::Full);
    state->background_store(
        std::make_shared<BackgroundSlot>(BackgroundGate(pools, BackgroundGate::Flag::ParallelBackgroundJobs)),
        std::make_shared<BackgroundActivity>(BackgroundGate(pools, BackgroundGate::Flag::BackgroundIgnoresActivity)));
    ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
  }
  std::vector<std::string> sql(const std::string& statement) { return testing::catalogue_rows(*program.state, statement); }
  std::string asset(const std::string& kind, std::int64_t imported_at) {
    const std::string id = Uuid::new_v4().to_string();
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" + id + "', '" +
        kind + "', 'gone/" + id + ".jpg', x'" + testing::seeded_hash_hex(++assets_) + "', 'p.jpg', " +
        std::to_string(imported_at) + ")");
    sql("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + id + "', 512, 'gone/" + id +
        ".webp', 512, 384, 1)");
    return id;
  }
  void install(const char* model, const char* as) {
    std::filesystem::create_directories(store());
    std::filesystem::copy_file(testing::kTestModels / model, store() / as, std::filesystem::copy_options::overwrite_existing);
  }
  std::vector<Json> channel(int id) {
    std::vector<Json> out;
    for (const Json& frame : program.messages()) {
      if (frame["channel"] == id && frame.contains("message")) out.push_back(frame["message"]);
    }
    return out;
  }
  std::filesystem::path store() const { return computer.dir / "config" / "quillory" / "onnx"; }
  std::string status(const std::string& column, const std::string& id) {
    return sql("SELECT " + column + " FROM assets WHERE id = '" + id + "'").at(0);
  }

  testing::TestComputer computer;
  testing::TempDir files;
  ComputePools pools{4, 8ull << 30};
  std::shared_ptr<LibraryState> state = computer.state();
  testing::WireProgram program{state};
  int assets_ = 0;
};

TEST_F(ScanCommands, TextScanNeedsItsModelsThenMarksUnreadablePhotos) {
  const std::string old = asset("photo", 10);
  const std::string recent = asset("photo", 20);
  asset("video", 20);
  EXPECT_EQ(program.error("ocr_scan_run", R"({"onEvent":{"channel":1},"importedSinceUnixMs":null})"_json),
            "the Live Text detector is not installed \u2014 download it under Settings \u203a Live Text");
  EXPECT_TRUE(channel(1).empty());

  install("ocr_det.onnx", "ch_PP-OCRv5_det_mobile.onnx");
  install("ocr_rec.onnx", "latin_PP-OCRv5_rec_mobile.onnx");
  EXPECT_EQ(program.ok("ocr_scan_run", R"({"onEvent":{"channel":2},"importedSinceUnixMs":15})"_json), Json(nullptr));
  EXPECT_EQ(channel(2), (std::vector<Json>{{{"type", "started"}, {"total", 1}},
                                           {{"type", "progress"}, {"done", 1}, {"total", 1}},
                                           {{"type", "finished"}, {"scanned", 1}, {"cancelled", false}}}));
  EXPECT_EQ(status("ocr_status", recent), "decode_failed");
  EXPECT_EQ(status("ocr_status", old), "pending");

  // The photo read on demand fails with the decoder's text and stays pending.
  const std::string error = program.error("ocr_recognize_asset", {{"id", old}});
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(status("ocr_status", old), "pending");
  EXPECT_EQ(program.ok("ocr_status")["counts"], (Json{{"pending", 1}, {"scanned", 0}}));
}

TEST_F(ScanCommands, TagScanCountsWhatItHandledAndAnEmptyRunReportsNothingLeft) {
  const std::string video = asset("video", 10);
  install("scene.onnx", "clip-vit-b-32-vision-quantized.onnx");
  install("text_encoder.onnx", "clip-vit-b-32-text-quantized.onnx");
  EXPECT_EQ(program.ok("job_cancel", R"({"kind":"tag_scan"})"_json), Json(nullptr));  // forgotten at the start
  EXPECT_EQ(program.ok("tags_scan_run", R"({"onEvent":{"channel":3},"importedSinceUnixMs":null})"_json), Json(1));
  EXPECT_EQ(status("tag_status", video), "decode_failed");
  EXPECT_EQ(channel(3).back(), (Json{{"type", "finished"}, {"scanned", 1}, {"cancelled", false}}));
  EXPECT_EQ(program.ok("tags_scan_run", R"({"onEvent":{"channel":4},"importedSinceUnixMs":null})"_json), Json(0));
  EXPECT_EQ(channel(4), (std::vector<Json>{{{"type", "started"}, {"total", 0}},
                                           {{"type", "finished"}, {"scanned", 0}, {"cancelled", false}}}));
}

TEST_F(ScanCommands, TagsOfOtherLabelVectorsAreClearedAndMadeAgainNotTakenBackFromTheShare) {
  install("scene.onnx", "clip-vit-b-32-vision-quantized.onnx");
  install("text_encoder.onnx", "clip-vit-b-32-text-quantized.onnx");
  const std::filesystem::path photo = files.path() / "red.bmp";
  testing::write_bmp(photo, 300, 220, 30, 30, false);
  program.ok("import_paths", Json{{"paths", Json::array({photo.native()})}, {"importerOffsetMinutes", 0}, {"onEvent", {{"channel", 9}}}});
  EXPECT_EQ(program.ok("tags_scan_run", R"({"onEvent":{"channel":1},"importedSinceUnixMs":null})"_json), Json(1));
  EXPECT_EQ(sql("SELECT label_id FROM asset_tags"), std::vector<std::string>{"dog"});

  // As an older program (whose vectors were another text encoder's) left the library: its tags
  // ("cat") and its artifact of the photo on the share. (Its vectors in the store are made again
  // when this program first loads the scene model: SceneModel's tests show that.)
  const std::shared_ptr<Library> library = program.state->current_library();
  ASSERT_TRUE(device_setting_set(*library->device_settings, kTagVectorsSetting, Json("older")));
  sql("UPDATE asset_tags SET label_id = 'cat'");
  const auto hash = ContentHash::from_hex(sql("SELECT hex(original_hash) FROM assets").at(0)).value();
  const std::filesystem::path share = derived_kind_dir(*library, DerivedKind::Tags);
  std::filesystem::remove(artifact_path(share, hash));
  const auto bytes = artifact_encode(TagsArtifact{ArtifactOutcome::Done, {{"cat", 0.9}}, "Cat", "older"});
  ASSERT_TRUE(artifact_write(share, hash, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));

  // This program clears them, passes over the share's and tags the photo again.
  EXPECT_EQ(program.ok("tags_status")["counts"], (Json{{"pending", 1}, {"tagged", 0}}));
  EXPECT_EQ(device_setting_get(*library->device_settings, kTagVectorsSetting), Json(tag_vectors_version()));
  EXPECT_EQ(program.ok("tags_scan_run", R"({"onEvent":{"channel":2},"importedSinceUnixMs":null})"_json), Json(1));
  EXPECT_EQ(sql("SELECT label_id FROM asset_tags"), std::vector<std::string>{"dog"});
  EXPECT_EQ(sql("SELECT tag_status FROM assets"), std::vector<std::string>{"tagged"});
}

TEST_F(ScanCommands, StoredPathsThatLeaveTheLibraryAreNeverOpened) {
  // A readable picture beside the library, which another computer's rows point at.
  const std::filesystem::path root = program.state->current_library()->root;
  testing::write_bmp(root.parent_path() / "outside.bmp", 224, 200, false);
  const std::string id = asset("photo", 10);
  sql("UPDATE assets SET original_path = '../outside.bmp' WHERE id = '" + id + "'");
  sql("UPDATE thumbs SET path = '.quillory/thumbnails/../../outside.bmp' WHERE asset_id = '" + id + "'");
  install("ocr_det.onnx", "ch_PP-OCRv5_det_mobile.onnx");
  install("ocr_rec.onnx", "latin_PP-OCRv5_rec_mobile.onnx");
  install("scene.onnx", "clip-vit-b-32-vision-quantized.onnx");
  install("text_encoder.onnx", "clip-vit-b-32-text-quantized.onnx");
  EXPECT_EQ(program.ok("ocr_scan_run", R"({"onEvent":{"channel":5},"importedSinceUnixMs":null})"_json), Json(nullptr));
  EXPECT_EQ(program.ok("tags_scan_run", R"({"onEvent":{"channel":6},"importedSinceUnixMs":null})"_json), Json(1));
  EXPECT_EQ(status("ocr_status", id), "decode_failed");
  EXPECT_EQ(status("tag_status", id), "decode_failed");
}

}  // namespace
}  // namespace quillory
