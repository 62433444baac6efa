// The downloads against a model mirror that scripts/model_mirror.py lays out from a folder of
// model files and serves on a loopback port: the generated models stand under the published
// names (this test program verifies against their digests), the runtime package is the real
// one. The feature downloads complete, the runtime installs from the store, and the face, text
// and tag scans then run on imported photos.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app/state/library_state.h"
#include "core/compute/compute_pools.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/background_slot.h"
#include "core/process/child_process.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/bmp_file.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// The mirror script serving its folder; the address it prints once it listens.
class MirrorProcess {
 public:
  MirrorProcess(const fs::path& folder, const fs::path& given) {
    const ChildCommand command{"/usr/bin/python3",
                               {fs::path(QUILLORY_SOURCE_DIR) / "scripts" / "model_mirror.py", folder.native(), "--from",
                                given.native(), "--table", (testing::kTestModels / "model_files.tsv").native(),
                                "--serve", "0"}};
    child_ = child_spawn(command, ChildOutput::Captured).value();
    std::string seen;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen.find("serving ") == std::string::npos || !seen.ends_with("\n")) {
      pollfd wait{child_->stdout_fd.get(), POLLIN, 0};
      if (std::chrono::steady_clock::now() > give_up || ::poll(&wait, 1, 1000) < 0) break;
      char buffer[4096];
      const ssize_t got = wait.revents != 0 ? ::read(child_->stdout_fd.get(), buffer, sizeof buffer) : 0;
      if (got < 0 || (got == 0 && wait.revents != 0)) break;
      seen.append(buffer, static_cast<std::size_t>(got));
    }
    output = seen;
    if (const auto at = seen.find(" at http://"); at != std::string::npos) {
      url = seen.substr(at + 4, seen.find('\n', at) - at - 4);
    }
  }
  ~MirrorProcess() {
    child_->kill();
    (void)child_wait(child_, std::chrono::steady_clock::now() + std::chrono::seconds(5));
  }

  std::string output;  // what the script printed up to its address
  std::string url;

 private:
  std::shared_ptr<Child> child_;
};

class MirrorDownloads : public ::testing::Test {
 protected:
  void SetUp() override {
    pools.resize(PerformanceMode::Full);
    state->background_store(
        std::make_shared<BackgroundSlot>(BackgroundGate(pools, BackgroundGate::Flag::ParallelBackgroundJobs)),
        std::make_shared<BackgroundActivity>(BackgroundGate(pools, BackgroundGate::Flag::BackgroundIgnoresActivity)));
    ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
  }
  std::vector<Json> channel(int id) {
    std::vector<Json> out;
    for (const Json& frame : program.messages()) {
      if (frame["channel"] == id && frame.contains("message")) out.push_back(frame["message"]);
    }
    return out;
  }
  // The messages without progress, as "done <file> <skipped>".
  std::vector<std::string> outline(int id) {
    std::vector<std::string> lines;
    for (const Json& message : channel(id)) {
      const std::string type = message["type"];
      if (type == "file_done") {
        lines.push_back("done " + message["file"].get<std::string>() + (message["skipped"] ? " skipped" : ""));
      } else if (type != "progress") {
        lines.push_back(type);
      }
    }
    return lines;
  }
  fs::path store() const { return computer.dir / "config" / "quillory" / "onnx"; }
  // The user's folder of model files: every published name, so that the mirror fetches nothing
  // from the public sources, and the runtime package.
  fs::path given_folder() {
    const fs::path given = files / "given";
    fs::create_directories(given);
    for (const auto& entry : fs::directory_iterator(testing::kTestModels / "published")) {
      fs::copy_file(entry.path(), given / entry.path().filename());
    }
    fs::copy_file(testing::kRuntimeTarball, given / testing::kRuntimeTarball.filename());
    return given;
  }
  std::vector<std::string> sql(const std::string& statement) { return testing::catalogue_rows(*program.state, statement); }

  testing::TestComputer computer;
  testing::TempDir files;
  ComputePools pools{4, 8ull << 30};
  std::shared_ptr<LibraryState> state = computer.state();
  testing::WireProgram program{state};
};

TEST_F(MirrorDownloads, TheFeatureDownloadsCompleteAndTheFaceAndTextScansRunOnTheFirstPhoto) {
  const fs::path given = given_folder();
  MirrorProcess mirror(files / "mirror", given);
  ASSERT_TRUE(mirror.url.starts_with("http://127.0.0.1:")) << mirror.output;
  EXPECT_NE(mirror.output.find("scrfd_10g_bnkps.onnx: copied"), std::string::npos) << mirror.output;
  computer.env.set("QUILLORY_MODELS_URL", mirror.url);

  EXPECT_EQ(program.ok("people_models_download", R"({"onEvent":{"channel":1}})"_json), Json(nullptr));
  EXPECT_EQ(outline(1), (std::vector<std::string>{"started", "done scrfd_10g_bnkps.onnx", "done glintr100.onnx",
                                                  "done libonnxruntime.so.1", "finished"}));
  EXPECT_EQ(program.ok("ocr_models_download", R"({"packs":["latin"],"onEvent":{"channel":2}})"_json), Json(nullptr));
  EXPECT_EQ(outline(2), (std::vector<std::string>{"started", "done ch_PP-OCRv5_det_mobile.onnx",
                                                  "done latin_PP-OCRv5_rec_mobile.onnx",
                                                  "done libonnxruntime.so.1 skipped", "finished"}));
  // The subject model copied into the store by hand is seen as installed and not fetched again.
  fs::copy_file(given / "BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx",
                store() / "BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx");
  EXPECT_EQ(program.ok("subject_models_download", R"({"onEvent":{"channel":3}})"_json), Json(nullptr));
  EXPECT_EQ(outline(3), (std::vector<std::string>{"started", "done BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx skipped",
                                                  "done libonnxruntime.so.1 skipped", "finished"}));
  EXPECT_EQ(program.ok("subject_models_status")["models"].size(), 2u);

  // The runtime the download installed is the one the scans load (no override variable here).
  const fs::path photo = files / "photos" / "face.bmp";
  fs::create_directories(photo.parent_path());
  testing::write_bmp(photo, 640, 230, true);
  program.ok("import_paths", Json{{"paths", Json::array({photo.native()})}, {"importerOffsetMinutes", 0}, {"onEvent", {{"channel", 5}}}});
  ASSERT_EQ(sql("SELECT count(*) FROM assets"), std::vector<std::string>{"1"});
  EXPECT_EQ(program.ok("people_scan_run"), 1);
  EXPECT_EQ(sql("SELECT face_scan_status FROM assets"), std::vector<std::string>{"scanned"});
  EXPECT_EQ(sql("SELECT count(*) FROM faces"), std::vector<std::string>{"1"});
  EXPECT_EQ(program.ok("ocr_scan_run", R"({"onEvent":{"channel":4},"importedSinceUnixMs":null})"_json), Json(nullptr));
  EXPECT_EQ(sql("SELECT ocr_status FROM assets"), std::vector<std::string>{"scanned"});
}

TEST_F(MirrorDownloads, TheSceneDownloadInstallsBothEncodersAndARedPhotoIsFoundAsADogInEveryLanguage) {
  MirrorProcess mirror(files / "mirror", given_folder());
  ASSERT_TRUE(mirror.url.starts_with("http://127.0.0.1:")) << mirror.output;
  computer.env.set("QUILLORY_MODELS_URL", mirror.url);
  EXPECT_EQ(program.ok("tags_status")["will_tag"], false);
  EXPECT_EQ(program.ok("tags_models_download", R"({"onEvent":{"channel":1}})"_json), Json(nullptr));
  EXPECT_EQ(outline(1), (std::vector<std::string>{"started", "done clip-vit-b-32-vision-quantized.onnx",
                                                  "done clip-vit-b-32-text-quantized.onnx", "done libonnxruntime.so.1",
                                                  "finished"}));
  EXPECT_EQ(program.ok("tags_status")["will_tag"], true);

  const fs::path photos = files / "photos";
  testing::write_bmp(photos / "red.bmp", 300, 220, 30, 30, false);
  testing::write_bmp(photos / "grey.bmp", 300, 128, false);
  program.ok("import_paths", Json{{"paths", Json::array({(photos / "red.bmp").native(), (photos / "grey.bmp").native()})},
                                  {"importerOffsetMinutes", 0},
                                  {"onEvent", {{"channel", 2}}}});
  ASSERT_EQ(sql("SELECT count(*) FROM assets"), std::vector<std::string>{"2"});
  // The first scan makes the labels' vectors from the text encoder and keeps them in the store.
  EXPECT_EQ(program.ok("tags_scan_run", R"({"onEvent":{"channel":3},"importedSinceUnixMs":null})"_json), Json(2));
  EXPECT_TRUE(fs::is_regular_file(store() / "clip-vit-b-32-label-vectors.bin"));
  EXPECT_EQ(sql("SELECT filename || ' ' || tag_status FROM assets ORDER BY filename"),
            (std::vector<std::string>{"grey.bmp tagged", "red.bmp tagged"}));
  EXPECT_EQ(sql("SELECT a.filename || ' ' || t.label_id FROM asset_tags t JOIN assets a ON a.id = t.asset_id"),
            std::vector<std::string>{"red.bmp dog"});

  const std::string red = sql("SELECT id FROM assets WHERE filename = 'red.bmp'").at(0);
  for (const char* query : {"dog", "Hund", "щенок"}) {
    const Json found = program.ok("albums_search_query", Json{{"query", query}});
    ASSERT_EQ(found["photos"]["rows"].size(), 1u) << query << ": " << found;
    EXPECT_EQ(found["photos"]["rows"][0]["id"], red) << query;
  }
  EXPECT_EQ(program.ok("albums_search_tags", R"({"labels":["dog"]})"_json)["photos"]["rows"][0]["id"], red);
  EXPECT_EQ(program.ok("tags_for_asset", Json{{"id", red}, {"locale", "de"}}), Json::array({"Hund"}));
}

}  // namespace
}  // namespace quillory
