// Opening libraries at start-up, at a picked folder and by creating them; installing them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "app/opening/library_install.h"
#include "app/opening/library_pick.h"
#include "app/opening/library_startup.h"
#include "core/housekeeping/open_sequence.h"
#include "core/compute/task.h"
#include "core/compute/runtime.h"
#include "core/library/library_paths.h"
#include "core/library/manifest.h"
#include "tests/support/captured_log.h"
#include "tests/app/dispatch/fake_call_peer.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

using testing::TestComputer;

Result<LibraryStatus, std::string> startup(LibraryState& state, BootState& boot,
                                           std::shared_ptr<const StartupOpenOptions> options = nullptr) {
  if (!options) options = std::make_shared<const StartupOpenOptions>();
  auto ran = block_on(library_startup_open(state, boot, options));
  EXPECT_TRUE(ran.has_value());
  return std::move(*ran);
}

Result<LibraryStatus, std::string> create(LibraryState& state, std::optional<std::filesystem::path> folder) {
  auto ran = block_on(library_create_at(std::move(folder), state));
  EXPECT_TRUE(ran.has_value());
  return std::move(*ran);
}

std::string json_of(const Result<LibraryStatus, std::string>& status) {
  return status ? json_write_compact(library_status_json(*status)) : "error: " + status.error();
}

// The step kinds of every snapshot the splash received, one text per snapshot.
std::vector<std::string> step_trace(const testing::FakeChannel& channel) {
  std::vector<std::string> trace;
  for (const Json& message : channel.messages()) {
    std::string line;
    for (const Json& step : message["steps"]) {
      const Json& state = step["state"];
      line += state["kind"].get<std::string>().substr(0, 4);
      if (state.contains("failure")) line += "(" + state["failure"].get<std::string>() + ")";
      line += " ";
    }
    trace.push_back(line + message["outcome"].get<std::string>());
  }
  return trace;
}

class StartupOpen : public ::testing::Test {
 protected:
  void SetUp() override { testing::CapturedLog::instance().take(); }
  void watch() {
    channel = std::make_shared<testing::FakeChannel>();
    boot.subscribe(channel);
    ASSERT_TRUE(boot.report_apply(BootStep::Starting, StepReport{true, {}}));
  }
  TestComputer computer;
  BootState boot{std::make_shared<shell::HeadlessWindowHost>(false)};
  std::shared_ptr<testing::FakeChannel> channel;
};

TEST_F(StartupOpen, NothingToOpenSkipsTheLibrarySteps) {
  const std::filesystem::path home = computer.dir / "home";
  const std::filesystem::path v2 = computer.dir / "old";
  std::filesystem::create_directories(v2 / ".quillory");
  std::ofstream(v2 / ".quillory" / "library.json")
      << R"({"schema_version": 2, "library_uuid": "8f0d4a3e-6a8b-4c1e-9a55-1c2b3d4e5f60"})";
  std::filesystem::create_directories(computer.dir / "empty");
  std::ofstream(computer.dir / "a-file") << "x";
  struct Case {
    std::optional<std::filesystem::path> root;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {std::nullopt, R"({"kind":"no_library_configured","default_location":")" + (home / "Quillory Library").native() + "\"}"},
           {computer.dir / "gone", R"({"kind":"library_missing","configured_root":")" + (computer.dir / "gone").native() + "\"}"},
           {computer.dir / "a-file", R"({"kind":"library_missing","configured_root":")" + (computer.dir / "a-file").native() + "\"}"},
           // What a share that is not mounted leaves: its mount point, an empty folder.
           {computer.dir / "empty", R"({"kind":"library_missing","configured_root":")" + (computer.dir / "empty").native() + "\"}"},
           {v2, R"({"kind":"incompatible","schema_version":2})"},
       }) {
    LibraryState state(AppConfig{c.root}, std::nullopt);
    state.device_context_store(computer.context);
    BootState fresh{std::make_shared<shell::HeadlessWindowHost>(false)};
    ASSERT_TRUE(fresh.report_apply(BootStep::Starting, StepReport{true, {}}));
    EXPECT_EQ(json_of(startup(state, fresh)), c.expected);
    const BootSnapshot snapshot = fresh.snapshot_take();
    for (BootStep step : {BootStep::OpenLibrary, BootStep::MigrateDatabase, BootStep::RepairDetails,
                          BootStep::LoadLibraryData}) {
      EXPECT_EQ(snapshot.step(step).kind, StepState::Kind::Skipped);
    }
    EXPECT_EQ(snapshot.outcome, BootOutcome::Ready);
    EXPECT_EQ(state.current_library(), nullptr);
  }
}

TEST_F(StartupOpen, ACreatedLibraryOpensThroughEveryStepInOrder) {
  const std::filesystem::path root = computer.dir / "Photos";
  auto created = create(*computer.state(), root);
  ASSERT_TRUE(created) << created.error();
  const std::string uuid = created->ready()->stats.library_uuid.to_string();

  std::shared_ptr<LibraryState> state = computer.state();  // as the next start reads it
  watch();
  auto opened = startup(*state, boot);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(json_of(opened), R"({"kind":"ready","stats":{"library_uuid":")" + uuid +
                                 R"(","schema_version":3,"asset_count":0,"total_size_bytes":0},"root":")" +
                                 root.native() + "\"}");
  EXPECT_EQ(step_trace(*channel), (std::vector<std::string>{
                                      "runn pend pend pend pend in_progress",
                                      "done pend pend pend pend in_progress",
                                      "done runn pend pend pend in_progress",
                                      "done done runn pend pend in_progress",
                                      "done done done runn pend in_progress",
                                      "done done done done runn in_progress",
                                  }));
  ASSERT_NE(state->current_library(), nullptr);
  EXPECT_EQ(state->generation(), 1u);
  EXPECT_FALSE(state->current_library()->opened_offline);
}

TEST_F(StartupOpen, AFailingMigrationFailsItsOwnStep) {
  const std::filesystem::path root = computer.dir / "Photos";
  auto created = create(*computer.state(), root);
  ASSERT_TRUE(created) << created.error();
  const Uuid uuid = created->ready()->stats.library_uuid;
  // A catalogue in the way of the first migration.
  const std::filesystem::path catalog = library_catalog_path(computer.context->local_data_dir, uuid);
  std::filesystem::remove_all(catalog.parent_path());
  std::filesystem::create_directories(catalog.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(catalog.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE assets (x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  std::shared_ptr<LibraryState> state = computer.state();
  watch();
  auto failed = startup(*state, boot);
  ASSERT_FALSE(failed);
  EXPECT_EQ(step_trace(*channel).back(), "done done fail(migration_failed) pend pend failed");
  EXPECT_EQ(state->current_library(), nullptr);
}

TEST_F(StartupOpen, AKnownNetworkLibraryThatDoesNotAnswerOpensOffline) {
  TestComputer network(true);
  const std::filesystem::path root = network.dir / "Share" / "Photos";
  auto created = create(*network.state(), root);
  ASSERT_TRUE(created) << created.error();

  testing::CapturedLog::instance().take();
  auto options = std::make_shared<StartupOpenOptions>();
  options->probe_inspect = [](const std::filesystem::path& folder) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return library_root_inspect(folder);
  };
  options->probe_timeout = std::chrono::milliseconds(100);
  std::shared_ptr<LibraryState> state = network.state();
  watch();
  auto opened = startup(*state, boot, options);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->ready()->stats.library_uuid, created->ready()->stats.library_uuid);
  EXPECT_TRUE(state->current_library()->opened_offline);
  EXPECT_EQ(testing::CapturedLog::count(testing::CapturedLog::instance().take(),
                                        "the library folder does not answer, opening offline root=" + root.native()),
            1u);
  EXPECT_EQ(step_trace(*channel).size(), 6u);
  EXPECT_EQ(step_trace(*channel).back(), "done done done done runn in_progress");

  // The same network library is current: answered from it without opening again.
  BootState again{std::make_shared<shell::HeadlessWindowHost>(false)};
  auto second = startup(*state, again, options);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(state->generation(), 1u);
  EXPECT_EQ(again.snapshot_take().step(BootStep::OpenLibrary).kind, StepState::Kind::Running);
  EXPECT_EQ(again.snapshot_take().step(BootStep::MigrateDatabase).kind, StepState::Kind::Pending);
}

TEST(LibraryStatusJson, EachVariantHasItsMembersInOrder) {
  EXPECT_EQ(json_write_compact(library_status_json(LibraryStatus{LibraryStatus::LibraryMissing{"/a"}})),
            R"({"kind":"library_missing","configured_root":"/a"})");
  EXPECT_EQ(json_write_compact(library_status_json(LibraryStatus{LibraryStatus::Incompatible{2}})),
            R"({"kind":"incompatible","schema_version":2})");
}

TEST(AssetScope, AReadyLibraryAddsItsRootAndThreeOfItsFolders) {
  testing::TempDir dir;
  const std::filesystem::path root = dir / "Lib";
  for (const auto& folder : {root / "album", thumbnails_dir(root), masks_dir(root)}) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "f.webp") << "x";
  }
  shell::AssetScope scope;
  asset_scope_allow_library(LibraryStatus{LibraryStatus::LibraryMissing{root.native()}}, scope);
  EXPECT_FALSE(scope.resolve((root / "album" / "f.webp").native()));
  asset_scope_allow_library(LibraryStatus{LibraryStatus::Ready{LibraryInfo{}, root.native()}}, scope);
  EXPECT_TRUE(scope.resolve((root / "album" / "f.webp").native()));
  EXPECT_TRUE(scope.resolve((thumbnails_dir(root) / "f.webp").native()));
}

// A sync loop that runs until it is told to stop, recording both.
struct FakeLoops {
  std::mutex mutex;
  std::vector<std::string> started;
  std::vector<std::string> stopped;
  std::vector<std::string> running() {
    std::lock_guard guard(mutex);
    std::vector<std::string> live;
    for (const auto& name : started) {
      if (std::find(stopped.begin(), stopped.end(), name) == stopped.end()) live.push_back(name);
    }
    return live;
  }
};

asio::awaitable<void> fake_loop(std::shared_ptr<std::atomic<bool>> stop) {
  while (!stop->load()) co_await sleep_for(std::chrono::milliseconds(5));
}

TEST(LibraryInstall, OverlappingInstallationsLeaveOnlyTheCurrentLibrarysLoopRunning) {
  TestComputer computer;
  auto first = create(*computer.state(), computer.dir / "A");
  auto second = create(*computer.state(), computer.dir / "B");
  ASSERT_TRUE(first && second);

  auto loops = std::make_shared<FakeLoops>();
  sync_loop_starter_install([loops](const LibraryHandle& library) -> std::optional<OplogTask> {
    const std::string name = library->root.filename().native();
    // The first library's loop is slow to start: the second installation overlaps it.
    if (name == "A") std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
      std::lock_guard guard(loops->mutex);
      loops->started.push_back(name);
    }
    return OplogTask{[stop, loops, name] {
                       stop->store(true);
                       std::lock_guard guard(loops->mutex);
                       loops->stopped.push_back(name);
                     },
                     spawn(fake_loop(stop))};
  });

  std::shared_ptr<LibraryState> state = computer.state();
  auto open = [&](const char* name) {
    return block_on(library_open(computer.dir / name, *computer.context)).value().value();
  };
  Task<Result<LibraryStatus, std::string>> install_a = spawn(library_install(open("A"), *state));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Task<Result<LibraryStatus, std::string>> install_b = spawn(library_install(open("B"), *state));
  ASSERT_TRUE(install_a.wait().value());
  ASSERT_TRUE(install_b.wait().value());
  sync_loop_starter_install(nullptr);

  EXPECT_EQ(state->current_library()->root.filename(), "B");
  EXPECT_EQ(state->generation(), 2u);
  EXPECT_EQ(loops->running(), (std::vector<std::string>{"B"}));
  (void)block_on(oplog_task_stop_wait(*state, std::chrono::seconds(5)));
  EXPECT_TRUE(loops->running().empty());
}

}  // namespace
}  // namespace quillory
