// The boot commands as the pages call them through the dispatcher.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "app/boot/boot_state.h"
#include "app/dispatch/command_call.h"
#include "app/dispatch/command_dispatch.h"
#include "app/state/library_state.h"
#include "tests/app/boot/recording_windows.h"
#include "tests/app/dispatch/fake_call_peer.h"
#include "tests/support/captured_log.h"

namespace quillory {
namespace {

using testing::FakeAnswer;
using testing::FakeCallPeer;
using testing::RecordingWindows;
using testing::fake_call;

constexpr const char* kStartMessage =
    R"({"steps":[{"step":"starting","state":{"kind":"running"}},{"step":"open_library","state":{"kind":"pending"}},)"
    R"({"step":"migrate_database","state":{"kind":"pending"}},{"step":"repair_details","state":{"kind":"pending"}},)"
    R"({"step":"load_library_data","state":{"kind":"pending"}}],"outcome":"in_progress"})";

class BootCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    windows = std::make_shared<RecordingWindows>();
    boot = std::make_shared<BootState>(windows, [this] { ++quits; });
    managed_states_register(ManagedStates{std::make_shared<LibraryState>(AppConfig{}, std::nullopt), boot, nullptr, nullptr});
  }
  void TearDown() override { managed_states_register(ManagedStates{}); }

  // A sync command's answer.
  FakeAnswer call(const std::string& command, Json args = Json::object()) {
    auto peer = std::make_shared<FakeCallPeer>();
    EXPECT_TRUE(command_dispatch(fake_call(command, std::move(args), peer)));
    EXPECT_EQ(peer->answers().size(), 1u);
    return peer->answers().at(0);
  }
  // Subscribes a fresh page channel and returns it.
  std::shared_ptr<testing::FakeChannel> watch() {
    auto peer = std::make_shared<FakeCallPeer>();
    EXPECT_TRUE(command_dispatch(fake_call("boot_watch", R"({"onEvent":{"channel":7}})"_json, peer)));
    EXPECT_EQ(peer->answers().at(0).json_text, "null");
    watch_peers.push_back(peer);
    return peer->opened(7);
  }
  static std::string last(const std::shared_ptr<testing::FakeChannel>& channel) {
    return json_write_compact(channel->messages().back());
  }
  static std::string outcome(const std::shared_ptr<testing::FakeChannel>& channel) {
    return channel->messages().back()["outcome"].get<std::string>();
  }
  static std::string kind(const std::shared_ptr<testing::FakeChannel>& channel, std::size_t step) {
    return channel->messages().back()["steps"][step]["state"]["kind"].get<std::string>();
  }

  std::shared_ptr<RecordingWindows> windows;
  std::shared_ptr<BootState> boot;
  std::vector<std::shared_ptr<FakeCallPeer>> watch_peers;
  int quits = 0;
};

TEST_F(BootCommands, WatchDeliversTheStartValuesAndALaterWatchTakesOver) {
  auto first = watch();
  ASSERT_EQ(first->messages().size(), 1u);
  EXPECT_EQ(last(first), kStartMessage);

  auto second = watch();
  EXPECT_EQ(last(second), kStartMessage);
  EXPECT_EQ(call("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json).json_text, "null");
  EXPECT_EQ(first->messages().size(), 1u);
  ASSERT_EQ(second->messages().size(), 2u);
  EXPECT_EQ(kind(second, 0), "done");
  EXPECT_EQ(kind(second, 1), "pending");  // open_library waits for library_status
}

TEST_F(BootCommands, ReportsOfBackendStepsAreRefusedButStillPublish) {
  auto channel = watch();
  struct Case {
    const char* step;
    const char* name;
  };
  for (const Case& c : {Case{"open_library", "OpenLibrary"}, Case{"migrate_database", "MigrateDatabase"},
                        Case{"repair_details", "RepairDetails"}}) {
    const std::size_t before = channel->messages().size();
    Json args = {{"step", c.step}, {"report", {{"kind", "done"}}}};
    FakeAnswer answer = call("boot_report", args);
    ASSERT_EQ(answer.kind, FakeAnswer::Kind::Error) << c.step;
    EXPECT_EQ(answer.error, "the " + std::string(c.name) + " startup step is observed by the backend and cannot be reported");
    ASSERT_EQ(channel->messages().size(), before + 1);
    EXPECT_EQ(last(channel), kStartMessage);
  }
}

TEST_F(BootCommands, MalformedReportsAreArgumentErrors) {
  auto channel = watch();
  for (const char* report : {R"({"kind":"skipped"})", R"({"kind":"failed"})", R"({"kind":"failed","failure":"oops"})",
                             R"({"failure":"load_failed"})", R"(["done"])"}) {
    Json args = {{"step", "starting"}, {"report", Json::parse(report)}};
    FakeAnswer answer = call("boot_report", args);
    ASSERT_EQ(answer.kind, FakeAnswer::Kind::Error) << report;
    EXPECT_EQ(answer.error.get<std::string>().rfind("invalid argument `report` of command `boot_report`: ", 0), 0u)
        << answer.error;
  }
  EXPECT_EQ(channel->messages().size(), 1u);  // nothing ran
}

TEST_F(BootCommands, LibraryStepsAdvanceInOrderAndAFailureStopsAtTheRunningStep) {
  auto channel = watch();
  boot->library_begin();
  EXPECT_EQ(kind(channel, 1), "running");
  boot->step_complete(BootStep::OpenLibrary);
  EXPECT_EQ(kind(channel, 1), "done");
  EXPECT_EQ(kind(channel, 2), "running");
  boot->library_fail();
  EXPECT_EQ(json_write_compact(channel->messages().back()["steps"][2]["state"]),
            R"({"kind":"failed","failure":"migration_failed"})");
  EXPECT_EQ(kind(channel, 3), "pending");
  EXPECT_EQ(outcome(channel), "failed");

  call("boot_retry");
  EXPECT_EQ(last(channel), kStartMessage);
  call("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json);
  boot->library_skip();
  EXPECT_EQ(outcome(channel), "ready");
  call("boot_report", R"({"step":"load_library_data","report":{"kind":"failed","failure":"load_failed"}})"_json);
  EXPECT_EQ(outcome(channel), "failed");
}

TEST_F(BootCommands, HandoverFreezesTheStepsShowsMainAndClosesTheSplashLater) {
  auto channel = watch();
  boot->library_begin();
  boot->library_fail();
  const auto handed = std::chrono::steady_clock::now();
  EXPECT_EQ(call("boot_handover").json_text, "null");
  EXPECT_EQ(outcome(channel), "handed_over");
  ASSERT_TRUE(windows->wait_for(3));
  EXPECT_GE(std::chrono::steady_clock::now() - handed, std::chrono::milliseconds(120));
  EXPECT_EQ(windows->events(), (std::vector<std::string>{"main show", "main focus", "splash close"}));

  const std::size_t before = channel->messages().size();
  const std::string frozen = json_write_compact(channel->messages().back()["steps"]);
  EXPECT_EQ(call("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json).json_text, "null");
  boot->step_complete(BootStep::MigrateDatabase);
  boot->library_skip();
  ASSERT_EQ(channel->messages().size(), before + 3);
  EXPECT_EQ(json_write_compact(channel->messages().back()["steps"]), frozen);
  EXPECT_EQ(outcome(channel), "handed_over");

  EXPECT_EQ(call("boot_retry").json_text, "null");
  EXPECT_EQ(last(channel), kStartMessage);
  EXPECT_EQ(windows->events().back(), "main reload");
}

TEST_F(BootCommands, AClosedChannelIsLoggedAndTheCommandStillSucceeds) {
  testing::CapturedLog::instance().take();
  auto channel = watch();
  channel->close();
  EXPECT_EQ(call("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json).json_text, "null");
  EXPECT_EQ(boot->snapshot_take().step(BootStep::Starting).kind, StepState::Kind::Done);
  EXPECT_EQ(testing::CapturedLog::count(testing::CapturedLog::instance().take(),
                                        "boot snapshot not delivered to the splash"),
            1u);
}

TEST_F(BootCommands, QuitAsksTheLoopToEnd) {
  EXPECT_EQ(call("boot_quit").json_text, "null");
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace quillory
