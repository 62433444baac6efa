// The program with its own model file table (no stand-in digests linked in): the scene model's
// files are the published ones, so tagging is available once they are installed; files of the
// right names with other bytes (the generated test models) are said to be other files before any
// scan, and refused by the scan before any tag is made.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/state/library_state.h"
#include "core/compute/compute_pools.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/background_slot.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/mlrt/runtime_paths.h"

namespace quillory {
namespace {

TEST(ShippedTags, TaggingIsAvailableAndRefusesFilesThatAreNotThePublishedOnes) {
  testing::TestComputer computer;
  ComputePools pools{2, 8ull << 30};
  pools.resize(PerformanceMode::Full);
  std::shared_ptr<LibraryState> state = computer.state();
  state->background_store(
      std::make_shared<BackgroundSlot>(BackgroundGate(pools, BackgroundGate::Flag::ParallelBackgroundJobs)),
      std::make_shared<BackgroundActivity>(BackgroundGate(pools, BackgroundGate::Flag::BackgroundIgnoresActivity)));
  testing::WireProgram program(state);
  ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
  const std::string id = Uuid::new_v4().to_string();
  const auto sql = [&](const std::string& statement) { return testing::catalogue_rows(*program.state, statement); };
  sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" + id +
      "', 'photo', 'p/x.jpg', x'" + testing::seeded_hash_hex(1) + "', 'x.jpg', 1)");
  sql("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + id +
      "', 512, 't.webp', 512, 384, 1)");
  EXPECT_EQ(program.ok("tags_status").dump(),
            R"({"backend":"onnx","model_installed":false,"runtime_installed":false,"not_published":[],)"
            R"("counts":{"pending":1,"tagged":0},"will_tag":false,"unavailable":null})");

  // Generated models and the runtime where a download would put them.
  const std::filesystem::path store = computer.dir / "config" / "quillory" / "onnx";
  std::filesystem::create_directories(store);
  std::filesystem::copy_file(testing::kTestModels / "scene.onnx", store / "clip-vit-b-32-vision-quantized.onnx");
  std::filesystem::copy_file(testing::kTestModels / "text_encoder.onnx", store / "clip-vit-b-32-text-quantized.onnx");
  std::filesystem::create_symlink(testing::kRuntimeFolder / "libonnxruntime.so.1", store / "libonnxruntime.so.1");
  // Before any scan the status says the files are not the published ones; the runtime is.
  const Json status = program.ok("tags_status");
  EXPECT_EQ(status["model_installed"], false);
  EXPECT_EQ(status["runtime_installed"], true);
  EXPECT_EQ(status["will_tag"], false);
  EXPECT_EQ(status["not_published"],
            Json::array({"clip-vit-b-32-vision-quantized.onnx", "clip-vit-b-32-text-quantized.onnx"}));
  const std::string refused = program.error("tags_scan_run", R"({"onEvent":{"channel":2},"importedSinceUnixMs":null})"_json);
  EXPECT_TRUE(refused.starts_with("clip-vit-b-32-vision-quantized.onnx in " + store.string() +
                                  " is not the published file (expected "
                                  "583fd1110a514667812fee7d684952aaf82a99b959760c8d7dca7e0ab9839299, got "))
      << refused;
  EXPECT_EQ(sql("SELECT count(*) FROM asset_tags"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(sql("SELECT tag_status FROM assets"), (std::vector<std::string>{"pending"}));
  EXPECT_FALSE(std::filesystem::exists(store / "clip-vit-b-32-label-vectors.bin"));
}

}  // namespace
}  // namespace quillory
