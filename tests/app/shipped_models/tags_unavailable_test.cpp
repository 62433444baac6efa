// The program with its own model file table (no stand-in digests linked in): the scene model has
// no published file and the label vectors are stand-ins, so tagging is not available, says why,
// and writes no tag even with a model file and the runtime in the store.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/compute/task.h"
#include "core/derived/artifact_check.h"
#include "core/derived/ingest.h"
#include "core/derived/share.h"
#include "core/tags/tag_exchange.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/mlrt/runtime_paths.h"

namespace quillory {
namespace {

TEST(ShippedTags, TaggingIsUnavailableWithAPlainReasonAndNoScanWritesATag) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
  const std::string id = Uuid::new_v4().to_string();
  const auto sql = [&](const std::string& statement) { return testing::catalogue_rows(*program.state, statement); };
  sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" + id +
      "', 'photo', 'p/x.jpg', x'" + testing::seeded_hash_hex(1) + "', 'x.jpg', 1)");
  sql("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + id +
      "', 512, 't.webp', 512, 384, 1)");
  // A scene model and the runtime where a download would put them.
  const std::filesystem::path store = computer.dir / "config" / "quillory" / "onnx";
  std::filesystem::create_directories(store);
  std::filesystem::copy_file(testing::kTestModels / "scene.onnx", store / "clip-vit-b-32-visual-int8.onnx");
  std::filesystem::create_symlink(testing::kRuntimeFolder / "libonnxruntime.so.1", store / "libonnxruntime.so.1");

  const std::string reason = "the scene model has not been published yet, so scene tags are not available in this version";
  EXPECT_EQ(program.ok("tags_status").dump(),
            R"({"backend":"onnx","model_installed":true,"runtime_installed":true,)"
            R"("counts":{"pending":1,"tagged":0},"will_tag":false,"unavailable":")" + reason + R"("})");
  EXPECT_EQ(program.error("tags_scan_run", R"({"onEvent":{"channel":2},"importedSinceUnixMs":null})"_json), reason);
  EXPECT_EQ(sql("SELECT count(*) FROM asset_tags"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(sql("SELECT tag_status FROM assets"), (std::vector<std::string>{"pending"}));
  for (const Json& frame : program.messages()) EXPECT_FALSE(frame.contains("message")) << frame;
}

// Tag results from another computer are not taken over while this version does not tag, even
// with its own labels: the status would say tags are unavailable while counting tagged photos.
TEST(ShippedTags, AnotherComputersTagsAreNotTakenOverWhileTaggingIsUnavailable) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
  const ContentHash hash = *ContentHash::from_hex(testing::seeded_hash_hex(1));
  testing::catalogue_rows(*program.state, "INSERT INTO assets (id, kind, original_path, original_hash, filename, "
                                          "imported_at) VALUES ('" + Uuid::new_v4().to_string() +
                                              "', 'photo', 'p/x.jpg', x'" + hash.to_hex() + "', 'x.jpg', 1)");
  const std::shared_ptr<Library> library = program.state->current_library();
  const auto bytes = artifact_encode(TagsArtifact{ArtifactOutcome::Done, {{"beach", 0.7}}, "Beach"});
  ASSERT_TRUE(artifact_write(derived_kind_dir(*library, DerivedKind::Tags), hash,
                             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  tag_results_check_install();  // as the program's start does
  const auto counts = block_on(derived_ingest(library, DerivedKind::Tags));
  artifact_tag_check_install(nullptr);
  ASSERT_TRUE(counts && *counts);
  EXPECT_EQ(**counts, (IngestCounts{0, 1}));
  const Json status = program.ok("tags_status");
  EXPECT_EQ(status["counts"]["tagged"], 0) << status;
  EXPECT_FALSE(status["unavailable"].is_null()) << status;
  EXPECT_EQ(testing::catalogue_rows(*program.state, "SELECT count(*) FROM asset_tags"), (std::vector<std::string>{"0"}));
}

}  // namespace
}  // namespace quillory
