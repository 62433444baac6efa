// Start-up and the program-service commands as the pages call them: through the program's
// server, over the page's WebSocket, on an empty home folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "app/services/opener.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/observability/crash_reports.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/app/commands/wire_program.h"

// POSIX leaves the declaration of environ to the program. The first test copies it to build the
// environment of the process it spawns.
extern char** environ;

namespace quillory {
namespace {

// Stands in for the program that would open a folder or page: it launches nothing and keeps the
// targets in call order, so a test can compare exactly what the commands handed over, and notice a
// refused target by its absence.
class RecordingOpener final : public Opener {
 public:
  Status<std::string> open(const std::string& target) override {
    // The lock keeps concurrent calls from corrupting the vector. The tests read targets without
    // it, but only after the command that opened something has answered.
    std::lock_guard guard(mutex);
    targets.push_back(target);
    return {};
  }
  std::mutex mutex;
  std::vector<std::string> targets;
};

// The installed opener belongs to the whole process, not to one program, so SetUp swaps in the
// recording one and TearDown puts a ProcessOpener back for the tests that follow. A WireProgram
// local to a test body is destroyed before TearDown runs and before computer goes, so it keeps its
// home folder and its opener for as long as it lives.
class StartupWire : public ::testing::Test {
 protected:
  void SetUp() override { opener_install(opener); }
  void TearDown() override { opener_install(std::make_shared<ProcessOpener>()); }
  testing::TestComputer computer;
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
};

// Two processes in turn: the inner block creates the library and ends its program, then this same
// test binary is spawned to open it again. The uuid read in the first half is what ties the two
// together.
TEST_F(StartupWire, AFirstStartCreatesALibraryThatTheNextProcessReopens) {
  std::string uuid;
  const std::filesystem::path library = computer.dir / "home" / "Quillory Library";
  {
    testing::WireProgram program(computer.state());
    // The watch comes first because it names the channel on which the boot messages read below
    // arrive.
    EXPECT_EQ(program.ok("boot_watch", R"({"onEvent":{"channel":1}})"_json), Json(nullptr));
    EXPECT_EQ(program.ok("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json), Json(nullptr));
    EXPECT_EQ(program.ok("library_status"),
              (Json{{"kind", "no_library_configured"}, {"default_location", library.native()}}));
    ASSERT_FALSE(program.messages().empty());
    EXPECT_EQ(program.messages().front()["index"], 0);
    // Having no library configured is still a successful start: the outcome is ready although
    // library_status has just answered no_library_configured.
    EXPECT_EQ(program.messages().back()["message"]["outcome"], "ready");
    EXPECT_EQ(program.ok("boot_handover"), Json(nullptr));
    ASSERT_TRUE(program.windows->wait_for(3));

    // A null path asks for the default location, so the new root has to equal the default_location
    // reported by library_status above.
    const Json created = program.ok("library_create", R"({"path":null})"_json);
    ASSERT_EQ(created["kind"], "ready") << created;
    EXPECT_EQ(created["root"], library.native());
    EXPECT_EQ(created["stats"]["asset_count"], 0);
    uuid = created["stats"]["library_uuid"].get<std::string>();
    EXPECT_TRUE(std::filesystem::exists(library / ".quillory" / "library.json"));
    // The saved root is what the second process goes by; without it the child would start with no
    // library configured.
    EXPECT_EQ(app_config_read(computer.config_file()).library_root, library);

    EXPECT_EQ(program.ok("library_root_open"), Json(nullptr));
    EXPECT_EQ(opener->targets, (std::vector<std::string>{library.native()}));
  }
  // A new process with the same home folder opens it at start-up.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").native();
  // Without the filter the child would run the whole binary, this test included, and spawn yet
  // another child.
  const std::string filter = "--gtest_filter=StartupWireChild.ReopenedByTheNextProcess";
  // This vector owns the text and envp only points into it. All strings must be added before the
  // first pointer is taken, because a growing vector may move them.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  env_text.push_back("QUILLORY_TEST_REOPEN_UUID=" + uuid);
  const std::filesystem::path reopened = computer.dir / "reopened";
  // An exit status of 0 is not enough, since a skipped test also leaves it at 0. The child creates
  // this file only after its checks have passed.
  env_text.push_back("QUILLORY_TEST_REOPEN_MARK=" + reopened.native());
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  // posix_spawn wants an array of pointers to non-const char that ends in a null pointer, hence
  // the casts; it does not write to the strings.
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  pid_t child = 0;
  // posix_spawn returns the error number itself and does not report through errno, so 0 is the
  // only success.
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only after a normal exit; a child killed by a signal fails at
  // the first half of the condition.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reopening process failed";
  EXPECT_TRUE(std::filesystem::exists(reopened)) << "the reopening process did not run";
}

// The storage command is asked once before the library exists and again after, so the order of the
// first lines matters.
TEST_F(StartupWire, ThumbnailStorageAndPlaybackCommandsWorkOnTheCreatedLibrary) {
  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.error("thumb_storage_status"), "no library is currently open");
  ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");

  const Json status = program.ok("thumb_storage_status");
  EXPECT_EQ(status["volume_kind"], "local") << status;
  EXPECT_EQ(program.error("thumb_storage_set_capacity", R"({"capacityBytes":3})"_json),
            "3 bytes is not an offered size of the thumbnail cache");
  // 5000000000 is above 4294967295, the largest unsigned 32-bit value, so this also shows that the
  // capacity keeps its full width on the way in and out.
  const Json changed = program.ok("thumb_storage_set_capacity", R"({"capacityBytes":5000000000})"_json);
  EXPECT_EQ(changed["capacity_bytes"], 5000000000ULL) << changed;
  EXPECT_EQ(program.ok("thumbs_prefetch", R"({"paths":[]})"_json), Json(nullptr));

  const std::string unknown = Uuid::new_v4().to_string();
  // The id is well formed but belongs to no asset. Asking for its playback path is an error, while
  // cancelling it is not: a cancel with nothing to stop answers null.
  EXPECT_EQ(program.error("library_video_playback_path", Json{{"id", unknown}}), "asset " + unknown + " not found");
  EXPECT_EQ(program.ok("library_video_playback_cancel", Json{{"id", unknown}}), Json(nullptr));
}

// Runs only as the child of the test above, in the home folder it prepared.
TEST(StartupWireChild, ReopenedByTheNextProcess) {
  const char* expected = std::getenv("QUILLORY_TEST_REOPEN_UUID");
  // In an ordinary run of the suite the variable is absent and the test skips. Only the spawning
  // test sets it.
  if (expected == nullptr) GTEST_SKIP() << "runs as the reopening process of another test";
  const std::optional<std::filesystem::path> config_path = app_config_path();
  ASSERT_TRUE(config_path);
  auto state = std::make_shared<LibraryState>(app_config_read(*config_path), config_path);
  // There is no fixture here, so the test builds the device context itself and stores it in the
  // state before the program starts on that state.
  auto context = device_context_build();
  ASSERT_TRUE(context);
  state->device_context_store(std::make_shared<const DeviceContext>(std::move(*context)));
  testing::WireProgram program(state);
  program.ok("boot_watch", R"({"onEvent":{"channel":1}})"_json);
  const Json status = program.ok("library_status");
  ASSERT_EQ(status["kind"], "ready") << status;
  EXPECT_EQ(status["stats"]["library_uuid"], expected);
  // The library already answers ready while the fifth step, index 4, is still shown as running in
  // the latest message.
  EXPECT_EQ(program.messages().back()["message"]["steps"][4]["state"]["kind"], "running");
  // A failed EXPECT lets the test go on, so the failures are checked before the mark is written.
  // The parent sets both variables together, so the path is there whenever the uuid is.
  if (!::testing::Test::HasFailure()) std::ofstream(std::getenv("QUILLORY_TEST_REOPEN_MARK")) << "ok";
}

// The folders cover the ways a pick can go: an older schema under .quillory, a library.json lying
// directly in the folder, and a folder with no library at all. None of these picks may change the
// configuration or count as an opened library.
TEST_F(StartupWire, PickedFoldersAnswerAsTheInterfaceExpects) {
  const std::filesystem::path old = computer.dir / "old";
  std::filesystem::create_directories(old / ".quillory");
  std::ofstream(old / ".quillory" / "library.json")
      << R"({"schema_version": 2, "library_uuid": "8f0d4a3e-6a8b-4c1e-9a55-1c2b3d4e5f60"})";
  const std::filesystem::path flat = computer.dir / "flat";
  std::filesystem::create_directories(flat);
  std::ofstream(flat / "library.json") << R"({"schema_version": 3, "library_uuid": "8f0d4a3e-6a8b-4c1e-9a55-1c2b3d4e5f60"})";
  std::filesystem::create_directories(computer.dir / "plain");

  testing::WireProgram program(computer.state());
  // The name ends in a backslash, an x and a double quote, characters that need care in JSON. The
  // folder tested is this one, not the one named plain made above.
  const std::string plain = (computer.dir / "plain").native() + "\\x\"";
  std::filesystem::create_directories(plain);
  // The error is itself a JSON text inside the answer, so it is parsed a second time. A path
  // pasted in without escaping would break the parse here.
  const Json coded = Json::parse(program.error("library_open_at", Json{{"path", plain}}));
  EXPECT_EQ(coded, (Json{{"code", "not_a_library"}, {"message", "not a Quillory library: " + plain}}));
  // An incompatible library is an ok answer with its own kind, not an error, and the next line
  // checks that its root was not saved.
  EXPECT_EQ(program.ok("library_open_at", Json{{"path", old.native()}}), (Json{{"kind", "incompatible"}, {"schema_version", 2}}));
  EXPECT_EQ(app_config_read(computer.config_file()).library_root, std::nullopt);
  EXPECT_EQ(program.error("library_create", Json{{"path", flat.native()}}),
            "library at " + flat.native() + " declares incompatible schema version 3");
  EXPECT_EQ(program.error("library_open_at"),
            "invalid argument `path` of command `library_open_at`: command `library_open_at` is missing the required key `path`");
  EXPECT_EQ(program.error("library_root_open"), "no library is open");

  // Creating in a folder that holds a library opens it instead.
  const Json first = program.ok("library_create", Json{{"path", (computer.dir / "Lib").native()}});
  const Json again = program.ok("library_create", Json{{"path", (computer.dir / "Lib").native()}});
  EXPECT_EQ(first["stats"]["library_uuid"], again["stats"]["library_uuid"]);
  // Only the two successful creates count: the first makes generation 1 and opening the same
  // folder again makes 2. The refused picks before them added nothing.
  EXPECT_EQ(program.state->generation(), 2u);
  // The library stays open in the program while its folder disappears, which gives a different
  // error from having no library open.
  std::filesystem::remove_all(computer.dir / "Lib");
  EXPECT_EQ(program.error("library_root_open"), "library root is missing: " + (computer.dir / "Lib").native());
}

TEST_F(StartupWire, AFolderWhoseLayoutCannotBeMadeLeavesNoCatalogueBehind) {
  const std::filesystem::path folder = computer.dir / "Busy";
  std::filesystem::create_directories(folder / ".quillory" / "something");  // not ours, not empty
  testing::WireProgram program(computer.state());
  const std::string failed = program.error("library_create", Json{{"path", folder.native()}});
  EXPECT_FALSE(failed.empty());
  const std::filesystem::path catalogues = computer.context->local_data_dir / "libraries";
  // Two outcomes are accepted: the catalogue folder was never made, or it was made and left empty.
  EXPECT_TRUE(!std::filesystem::exists(catalogues) || std::filesystem::is_empty(catalogues)) << failed;
  EXPECT_EQ(program.state->current_library(), nullptr);
  EXPECT_EQ(app_config_read(computer.config_file()).library_root, std::nullopt);
}

TEST_F(StartupWire, AFailedConfigurationWriteLeavesThePreviousLibraryCurrent) {
  testing::WireProgram program(computer.state());
  const Json first = program.ok("library_create", Json{{"path", (computer.dir / "A").native()}});
  ASSERT_EQ(first["kind"], "ready");
  // The configuration folder can no longer take the temporary file.
  std::filesystem::remove(computer.config_file());
  // A folder that is not empty, under the temporary file's name, can be neither opened for writing
  // nor replaced by a file. Unlike permission bits this also holds for root.
  std::filesystem::create_directories(computer.config_file().parent_path() / "config.tmp");
  std::ofstream(computer.config_file().parent_path() / "config.tmp" / "block") << "x";
  const std::string failed = program.error("library_create", Json{{"path", (computer.dir / "B").native()}});
  EXPECT_FALSE(failed.empty());
  // The second create fails as a whole: A is still current and the generation stays at 1, so a
  // library does not become current unless its root could be saved.
  EXPECT_EQ(program.state->current_library()->root, computer.dir / "A");
  EXPECT_EQ(program.state->generation(), 1u);
}

TEST_F(StartupWire, ProgramServicesAnswerWithoutALibrary) {
  testing::LoopbackHttpServer updates([](const testing::SeenRequest&) {
    return testing::CannedAnswer{200, "OK", R"({"version":"2027.1.0"})"};
  });
  // The address is set before the program starts, and the download_url expected below is built
  // from the same base.
  computer.env.set("QUILLORY_UPDATES_URL", updates.base_url());
  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.ok("update_check"), (Json{{"kind", "available"},
                                              {"current_version", "2026.12.0"},
                                              {"latest_version", "2027.1.0"},
                                              {"download_url", updates.base_url() + "/downloads"}}));
  // The scheme is accepted in capitals, and the text reaches the opener unchanged, space included.
  // The refused file URL after it must leave no second entry in targets.
  EXPECT_EQ(program.ok("system_open_url", R"({"url":"HTTPS://example.test/x y"})"_json), Json(nullptr));
  EXPECT_EQ(program.error("system_open_url", R"({"url":"file:///etc/passwd"})"_json),
            "refusing to open non-web URL: file:///etc/passwd");
  EXPECT_EQ(opener->targets, (std::vector<std::string>{"HTTPS://example.test/x y"}));

  const Json info = program.ok("performance_get");
  EXPECT_EQ(info["mode"], "auto");
  // The full profile needs both at least 9 logical cores and at least 12 GiB, which is 12884901888
  // bytes. A machine with 8 cores and 64 GiB gets light. The expectation is worked out from the
  // reported figures, so the test holds on any machine.
  EXPECT_EQ(info["auto_profile"], info["logical_cores"].get<std::uint64_t>() >= 9 &&
                                          info["total_memory_bytes"].get<std::uint64_t>() >= 12884901888ull
                                      ? "full"
                                      : "light");
  const Json light = program.ok("performance_set", R"({"mode":"light"})"_json);
  EXPECT_EQ(light["mode"], "light");
  // Choosing a mode by hand leaves the automatic profile as it was; only mode changes.
  EXPECT_EQ(light["auto_profile"], info["auto_profile"]);
  EXPECT_EQ(app_config_read(computer.config_file()).performance_mode, PerformanceMode::Light);
  // Checked before the mode is set back to auto, while a single change has been made. Its payload
  // equals the answer the caller got.
  ASSERT_EQ(program.events().size(), 1u);
  EXPECT_EQ(program.events()[0], (Json{{"event", "performance-changed"}, {"payload", light}}));
  EXPECT_EQ(program.ok("performance_set", R"({"mode":"auto"})"_json)["mode"], "auto");

  EXPECT_EQ(program.ok("crash_reporting_get"), (Json{{"opt_in", false}, {"prompted", false}, {"service_set", false}}));
  // Dismissing the prompt records only that the question was put; opt_in stays false. service_set
  // is false because this test, unlike the next, gives no crash service address.
  EXPECT_EQ(program.ok("crash_reporting_dismiss_prompt"), (Json{{"opt_in", false}, {"prompted", true}, {"service_set", false}}));
  EXPECT_EQ(program.ok("crash_reporting_set", R"({"enabled":false})"_json), (Json{{"opt_in", false}, {"prompted", true}, {"service_set", false}}));
  EXPECT_FALSE(crash_reporting_flag.load());
}

TEST_F(StartupWire, CrashReportingSwitchedOnUploadsOncePerPass) {
  // Atomic because the server's handler counts while the test's own thread reads.
  std::atomic<int> received{0};
  testing::LoopbackHttpServer crashes([&](const testing::SeenRequest&) {
    ++received;
    // The answer is held back for 600 ms so that the first upload is still under way when
    // reporting is switched on a second time. A second pass started beside it would send the same
    // report again and raise the count to 2.
    return testing::CannedAnswer{201, "Created", "", std::chrono::milliseconds(600)};
  });
  computer.env.set("QUILLORY_CRASH_URL", crashes.base_url());
  const std::filesystem::path pending = computer.dir / "config" / "quillory" / "crash" / "pending";
  std::filesystem::create_directories(pending);
  std::ofstream(pending / "0000000001-1-0.json") << "{}";

  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.ok("crash_reporting_set", R"({"enabled":true})"_json), (Json{{"opt_in", true}, {"prompted", true}, {"service_set", true}}));
  EXPECT_EQ(program.ok("crash_reporting_set", R"({"enabled":true})"_json), (Json{{"opt_in", true}, {"prompted", true}, {"service_set", true}}));
  // The pass runs on its own thread: until the report is gone and the pass has ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Both conditions are needed: the report can be gone shortly before the pass has ended. The
  // deadline turns a stuck pass into failed checks below instead of a hang.
  while ((std::filesystem::exists(pending / "0000000001-1-0.json") || program.state->crash_upload_running().load()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(std::filesystem::exists(pending / "0000000001-1-0.json"));
  EXPECT_EQ(received.load(), 1);
  EXPECT_TRUE(app_config_read(computer.config_file()).crash_reporting_opt_in);
  // Dismissing the prompt after opting in must not take the choice back.
  EXPECT_EQ(program.ok("crash_reporting_dismiss_prompt"), (Json{{"opt_in", true}, {"prompted", true}, {"service_set", true}}));
  // The flag belongs to the process, so switching off here also leaves it cleared for later tests.
  program.ok("crash_reporting_set", R"({"enabled":false})"_json);
  EXPECT_FALSE(crash_reporting_flag.load());
}

TEST_F(StartupWire, AConfigurationThatCannotBeWrittenKeepsThePreviousChoices) {
  // The state is built by hand with no configuration path, so whatever has to be saved fails. It
  // therefore needs the fixture's device context stored explicitly.
  auto state = std::make_shared<LibraryState>(AppConfig{}, std::nullopt);
  state->device_context_store(computer.context);
  testing::WireProgram program(state);
  EXPECT_EQ(program.error("crash_reporting_set", R"({"enabled":true})"_json),
            "failed to persist the crash-reporting preference: no app config path available to persist the app config");
  // Neither opt_in nor prompted has changed after the failed save, and the flag of the process is
  // still off.
  EXPECT_EQ(program.ok("crash_reporting_get"), (Json{{"opt_in", false}, {"prompted", false}, {"service_set", false}}));
  EXPECT_FALSE(crash_reporting_flag.load());
  EXPECT_EQ(program.error("performance_set", R"({"mode":"full"})"_json),
            "failed to save the performance mode: no app config path available to persist the app config");
  EXPECT_EQ(program.ok("performance_get")["mode"], "auto");
  // A mode that was not saved is not announced either: no performance-changed event went out.
  EXPECT_TRUE(program.events().empty());
  EXPECT_EQ(program.error("library_create", Json{{"path", (computer.dir / "L").native()}}),
            "no app config path available to persist the app config");
  EXPECT_EQ(state->current_library(), nullptr);
}

}  // namespace
}  // namespace quillory
