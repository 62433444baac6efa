// The face pass and its companions as the page calls them, over the page's WebSocket, with the
// tiny generated models in the model store (one face per photo with a bright pixel; light and
// dark faces are two people).
#include <gtest/gtest.h>

#include <fstream>

#include "app/dispatch/command_call.h"
#include "app/dispatch/command_dispatch.h"
#include "app/opening/library_pick.h"
#include "core/compute/compute_pools.h"
#include "core/compute/task.h"
#include "core/jobs/background_slot.h"
#include "core/library/library.h"
#include "core/library/library_settings.h"
#include "mlrt/runtime_loader.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/page_calls.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/bmp_file.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// Replies compared without regard to key order (the page's parse does not keep it).
nlohmann::json unordered(const Json& value) { return nlohmann::json::parse(value.dump()); }
nlohmann::json unordered(const char* text) { return nlohmann::json::parse(text); }

class PeopleScanCommands : public ::testing::Test {
 protected:
  PeopleScanCommands() {
    computer.env.set(std::string(kRuntimePathVariable), (testing::kRuntimeFolder / "libonnxruntime.so.1").native());
    state->background_store(
        std::make_shared<BackgroundSlot>(BackgroundGate(pools, BackgroundGate::Flag::ParallelBackgroundJobs)),
        std::make_shared<BackgroundActivity>(BackgroundGate(pools, BackgroundGate::Flag::BackgroundIgnoresActivity)));
    auto created = block_on(library_create_at(computer.dir / "lib", *state));
    EXPECT_TRUE(created && *created);
    root = state->current_library()->root;
    managed_states_register(ManagedStates{state, nullptr, nullptr, nullptr});
    fixture = std::make_unique<testing::ServerFixture>(&command_dispatch);
    page = std::make_unique<testing::PageCalls>(fixture->port(), fixture->main_token());
  }
  ~PeopleScanCommands() override {
    page.reset();
    fixture.reset();
    managed_states_register(ManagedStates{});
  }
  fs::path store() const { return computer.dir / "config" / "quillory" / "onnx"; }
  void install_models() {
    fs::create_directories(store());
    fs::copy_file(testing::kTestModels / "scrfd.onnx", store() / "scrfd_10g_bnkps.onnx");
    fs::copy_file(testing::kTestModels / "embedder.onnx", store() / "glintr100.onnx", fs::copy_options::overwrite_existing);
  }
  std::string add_photo(const std::string& name, std::uint8_t grey, bool dot) {
    if (dot || grey != 0) testing::write_bmp(root / name, 640, grey, dot);
    const std::string id = Uuid::new_v4().to_string();
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" + id +
        "', 'photo', '" + name + "', randomblob(32), '" + name + "', 1)");
    return id;
  }
  void sql(const std::string& statement) { testing::catalogue_rows(*state, statement); }
  std::vector<std::string> rows(const std::string& statement) { return testing::catalogue_rows(*state, statement); }

  testing::TestComputer computer;
  ComputePools pools{4, 8 * kGiB};
  std::shared_ptr<LibraryState> state = computer.state();
  fs::path root;
  std::unique_ptr<testing::ServerFixture> fixture;
  std::unique_ptr<testing::PageCalls> page;
};

TEST_F(PeopleScanCommands, AScanFindsThePeopleAndTheStatusPendingCountAndInfoFollow) {
  EXPECT_EQ(unordered(page->ok("people_processing_status")),
            unordered(R"({"phase":{"phase":"not_started"},"last_run_unix_ms":null})"));
  Json info = page->ok("people_pipeline_info");
  EXPECT_EQ(info["backend"], "onnx");
  EXPECT_EQ(info["models"].size(), 3u);
  EXPECT_EQ(info["will_detect_faces"], false);
  // A copy of other bytes under the embedder's name is there, but is not the published file.
  std::filesystem::create_directories(store());
  std::ofstream(store() / "glintr100.onnx") << "copied by hand";
  info = page->ok("people_pipeline_info");
  EXPECT_EQ(info["models"][1], (Json{{"filename", "glintr100.onnx"},
                                     {"path", (store() / "glintr100.onnx").native()},
                                     {"present", true},
                                     {"published", false}}));

  install_models();
  fs::copy_file(testing::kRuntimeFolder / "libonnxruntime.so.1", store() / "libonnxruntime.so.1");
  info = page->ok("people_pipeline_info");
  EXPECT_EQ(info["models_dir"], store().string());
  EXPECT_EQ(info["models"][0]["filename"], "scrfd_10g_bnkps.onnx");
  EXPECT_EQ(info["will_detect_faces"], true);

  const std::string light1 = add_photo("light1.bmp", 230, true);
  add_photo("light2.bmp", 220, true);
  const std::string dark = add_photo("dark.bmp", 20, true);
  const std::string missing = add_photo("missing.bmp", 0, false);
  EXPECT_EQ(page->ok("people_pending_count"), 4);
  EXPECT_EQ(page->ok("people_scan_run"), 4);
  EXPECT_EQ(page->ok("people_pending_count"), 0);
  EXPECT_EQ(rows("SELECT face_scan_status FROM assets WHERE id = '" + missing + "'"),
            std::vector<std::string>{"decode_failed"});
  EXPECT_EQ(rows("SELECT COUNT(DISTINCT person_id) FROM faces"), std::vector<std::string>{"2"});
  const Json status = page->ok("people_processing_status");
  EXPECT_EQ(unordered(status["phase"]), unordered(R"({"phase":"idle"})"));
  EXPECT_TRUE(status["last_run_unix_ms"].is_number_integer());
  EXPECT_FALSE(fs::exists(root / ".quillory" / "leases" / "ml.json"));
}

// The runners stay in the process's model cache once loaded, so this holds for a process that
// has loaded none (ctest runs each test in a process of its own).
TEST_F(PeopleScanCommands, WithoutTheModelsTheScanFailsWithTheLoadersTextAndAnalysesNothing) {
  add_photo("light1.bmp", 230, true);
  const std::string error = page->error("people_scan_run");
  EXPECT_TRUE(error.starts_with("inference error: ")) << error;
  EXPECT_EQ(page->ok("people_pending_count"), 1);
  EXPECT_FALSE(state->face_scan_running().load());
}

TEST_F(PeopleScanCommands, AStaleScanningPhaseIsRepairedWhileARunningPassIsLeftAlone) {
  const char* scanning = R"({"phase":{"phase":"scanning","done":3,"total":10},"last_run_unix_ms":7})";
  ASSERT_TRUE(device_setting_set(*state->current_library()->device_settings, "faces_processing", Json::parse(scanning)));
  state->face_scan_running().store(true);
  EXPECT_EQ(unordered(page->ok("people_processing_status")), unordered(scanning));
  // A second pass while one runs answers 0 at once and changes nothing.
  install_models();
  add_photo("light1.bmp", 230, true);
  EXPECT_EQ(page->ok("people_scan_run"), 0);
  EXPECT_EQ(page->ok("people_rescan"), 0);
  EXPECT_EQ(page->ok("people_rescan_full"), 0);
  EXPECT_EQ(page->ok("people_pending_count"), 1);
  state->face_scan_running().store(false);
  const char* idle = R"({"phase":{"phase":"idle"},"last_run_unix_ms":7})";
  EXPECT_EQ(unordered(page->ok("people_processing_status")), unordered(idle));
  EXPECT_EQ(unordered(device_setting_get(*state->current_library()->device_settings, "faces_processing").value()),
            unordered(idle));
}

TEST_F(PeopleScanCommands, ARescanKeepsAFacePerPersonAndTheRestJoinsThemAgain) {
  install_models();
  add_photo("light1.bmp", 230, true);
  add_photo("light2.bmp", 220, true);
  add_photo("dark.bmp", 20, true);
  ASSERT_EQ(page->ok("people_scan_run"), 3);
  const std::vector<std::string> people = rows("SELECT id FROM people ORDER BY id");
  ASSERT_EQ(people.size(), 2u);
  EXPECT_FALSE(library_setting_get(*state->current_library(), "faces_generation").has_value());
  // One light face goes and its photo is analysed again; its new face joins the kept person.
  EXPECT_EQ(page->ok("people_rescan"), 1);
  const std::optional<Json> generation = library_setting_get(*state->current_library(), "faces_generation");
  ASSERT_TRUE(generation.has_value());
  EXPECT_EQ(rows("SELECT id FROM people ORDER BY id"), people);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM faces WHERE person_id IS NOT NULL"), std::vector<std::string>{"3"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM people WHERE cover_face_id IS NOT NULL"), std::vector<std::string>{"2"});
  EXPECT_EQ(page->ok("people_pending_count"), 0);
}

TEST_F(PeopleScanCommands, AFullRescanJournalsTheDeletionOfNamedPeopleAndStartsOver) {
  install_models();
  add_photo("light1.bmp", 230, true);
  add_photo("dark.bmp", 20, true);
  ASSERT_EQ(page->ok("people_scan_run"), 2);
  const std::string named = rows("SELECT id FROM people ORDER BY id").at(0);
  sql("INSERT INTO sync_field_clock (entity, field, hlc) VALUES ('person:" + named + "', 'person_name', '1')");
  EXPECT_EQ(page->ok("people_rescan_full"), 2);
  EXPECT_TRUE(library_setting_get(*state->current_library(), "faces_generation").has_value());
  EXPECT_EQ(rows("SELECT deleted || retired FROM people WHERE id = '" + named + "'"), std::vector<std::string>{"11"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM sync_outbox WHERE op_json LIKE '%person_deleted%'"), std::vector<std::string>{"1"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM faces f JOIN people p ON p.id = f.person_id WHERE p.retired = 0"),
            std::vector<std::string>{"2"});
}

TEST_F(PeopleScanCommands, TiesCountSharedPhotosOnceAndLeaveHiddenPeopleOutUnlessAsked) {
  const std::string a = "00000000-0000-4000-8000-00000000000a", b = "00000000-0000-4000-8000-00000000000b",
                    c = "00000000-0000-4000-8000-00000000000c";
  sql("INSERT INTO people (id, created_at, updated_at) VALUES ('" + a + "', 1, 1), ('" + b + "', 1, 1)");
  sql("INSERT INTO people (id, hidden, created_at, updated_at) VALUES ('" + c + "', 1, 1, 1)");
  int face = 0;
  const auto add_face = [&](const std::string& asset, const std::string& person) {
    sql("INSERT INTO faces (id, asset_id, person_id) VALUES ('f" + std::to_string(++face) + "', '" + asset + "', '" +
        person + "')");
  };
  add_face("p1", a), add_face("p1", a), add_face("p1", b);  // A twice and B: one shared photo
  add_face("p2", a), add_face("p2", c);
  add_face("p3", a), add_face("p3", c);
  add_face("p4", b), add_face("p4", c);
  EXPECT_EQ(unordered(page->ok("people_ties", R"({"includeHidden":false})"_json)),
            nlohmann::json::parse(R"([{"person_a":")" + a + R"(","person_b":")" + b + R"(","shared_photographs":1}])"));
  const Json all = page->ok("people_ties", R"({"includeHidden":true})"_json);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["person_b"], c);  // A and C share two photos
  EXPECT_EQ(all[0]["shared_photographs"], 2);
  EXPECT_EQ(all[1]["person_a"], a);  // then the ties of one photo, by the first id
  EXPECT_EQ(all[2]["person_a"], b);
  EXPECT_FALSE(page->error("people_ties").empty());
}

}  // namespace
}  // namespace quillory
