#include "app/state/library_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/state/app_config_save.h"
#include "core/compute/runtime.h"
#include "core/observability/log.h"
#include "tests/support/captured_log.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::CapturedLog;
using testing::TempDir;
using namespace std::chrono_literals;

// A library handle for tests that only pass it around: the state never looks inside it.
std::shared_ptr<Library> fake_library(std::shared_ptr<int> owner = std::make_shared<int>(0)) {
  return std::shared_ptr<Library>(owner, reinterpret_cast<Library*>(owner.get()));
}


TEST(LibraryState, CurrentLibraryIsRequiredAndReplacedNeverCleared) {
  LibraryState state(AppConfig{}, std::nullopt);
  Result<std::shared_ptr<Library>, std::string> none = current_library_required(state);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "no library is currently open");
  EXPECT_EQ(state.generation(), 0u);

  auto first_owner = std::make_shared<int>(1);
  std::weak_ptr<int> first_alive = first_owner;
  state.set_current(fake_library(std::move(first_owner)));
  std::shared_ptr<Library> held = *current_library_required(state);
  state.set_current(fake_library());
  EXPECT_EQ(state.generation(), 2u);
  EXPECT_NE(state.current_library(), held);
  // A command that took the first library keeps it until it lets go.
  EXPECT_FALSE(first_alive.expired());
  held.reset();
  EXPECT_TRUE(first_alive.expired());
}

TEST(LibraryState, TakingACancelFlagClearsItAndSharesIt) {
  LibraryState state(AppConfig{}, std::nullopt);
  state.cancel_flag_raise(JobKind::Import);
  CancelFlag first = state.cancel_flag_take(JobKind::Import);
  EXPECT_FALSE(first->load());
  CancelFlag second = state.cancel_flag_take(JobKind::Import);
  state.cancel_flag_raise(JobKind::Import);
  EXPECT_TRUE(first->load());
  EXPECT_TRUE(second->load());
  EXPECT_FALSE(state.cancel_flag_take(JobKind::TagScan)->load());
  EXPECT_TRUE(first->load());
}

TEST(LibraryState, SavesWithoutAConfigPathFailButKeepTheValueExceptThePerformanceMode) {
  LibraryState state(AppConfig{}, std::nullopt);
  Status<IoError> theme = app_config_save(state, ThemeMode::Light);
  ASSERT_FALSE(theme.has_value());
  EXPECT_EQ(theme.error().text(), "no app config path available to persist the app config");
  EXPECT_EQ(state.app_config_get().theme_mode, ThemeMode::Light);

  EXPECT_FALSE(app_config_save(state, std::filesystem::path("/photos")).has_value());
  EXPECT_EQ(state.library_root_configured(), std::filesystem::path("/photos"));
  EXPECT_FALSE(app_config_save(state, true, true).has_value());
  EXPECT_TRUE(state.app_config_get().crash_reporting_opt_in);

  EXPECT_FALSE(app_config_save(state, PerformanceMode::Full).has_value());
  EXPECT_EQ(state.app_config_get().performance_mode, PerformanceMode::Auto);
}

TEST(LibraryState, SavesWriteTheWholeConfiguration) {
  TempDir dir;
  const std::filesystem::path path = dir / "quillory" / "config.json";
  LibraryState state(app_config_read(path), path);
  ASSERT_TRUE(app_config_save(state, std::filesystem::path("/photos")).has_value());
  ASSERT_TRUE(app_config_save(state, PerformanceMode::Light).has_value());
  ASSERT_TRUE(app_config_save(state, ThemeMode::Dark).has_value());
  EXPECT_EQ(app_config_read(path), state.app_config_get());
  EXPECT_EQ(app_config_read(path).library_root, std::filesystem::path("/photos"));
}

TEST(LibraryState, ConcurrentSavesLeaveTheNewestConfigurationOnDisk) {
  TempDir dir;
  const std::filesystem::path path = dir / "config.json";
  LibraryState state(AppConfig{}, path);
  // Rounds of saves that start together, so that a save whose copy is older often finishes
  // writing after a newer one.
  for (int round = 0; round < 60; ++round) {
    std::atomic<int> ready{0};
    std::vector<std::thread> savers;
    for (int t = 0; t < 4; ++t) {
      savers.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < 4) std::this_thread::yield();
        if (t % 2 == 0) {
          (void)app_config_save(state, static_cast<ThemeMode>((t + round) % 3));
        } else {
          (void)app_config_save(state, std::filesystem::path("/root-" + std::to_string(round * 4 + t)));
        }
      });
    }
    for (std::thread& saver : savers) saver.join();
    ASSERT_EQ(app_config_read(path), state.app_config_get()) << "round " << round;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "config.tmp"));
}

asio::awaitable<void> loop_until_stopped(std::shared_ptr<std::atomic<bool>> stop) {
  while (!stop->load()) co_await sleep_for(2ms);
}

OplogTask stoppable_loop() {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  return OplogTask{[stop] { stop->store(true); }, spawn(loop_until_stopped(stop))};
}

asio::awaitable<void> fail_when_stopped(std::shared_ptr<std::atomic<bool>> stop) {
  while (!stop->load()) co_await sleep_for(2ms);
  throw std::runtime_error("flush failed");
}

TEST(LibraryState, ExitFlushStopsTheLoopAndReportsHowItEnded) {
  CapturedLog& log = CapturedLog::instance();
  log.take();
  {
    LibraryState state(AppConfig{}, std::nullopt);
    const auto start = std::chrono::steady_clock::now();
    app_exit_flush(state);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "nothing to stop, yet the 5 s limit was waited out";
    EXPECT_TRUE(log.take().empty());
  }
  {
    LibraryState state(AppConfig{}, std::nullopt);
    ASSERT_TRUE(block_on(state.oplog_task_put(stoppable_loop())).has_value());
    app_exit_flush(state);
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(block_on(state.oplog_task_take())->has_value());
  }
  {
    LibraryState state(AppConfig{}, std::nullopt);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(block_on(state.oplog_task_put(
                             OplogTask{[stop] { stop->store(true); }, spawn(fail_when_stopped(stop))}))
                    .has_value());
    app_exit_flush(state);
    EXPECT_EQ(log.take(),
              std::vector<std::string>{
                  "op log: the background task ended abnormally error=the task panicked: flush failed"});
  }
}

TEST(LibraryState, AFlushThatTakesTooLongIsLeftToGoOn) {
  CapturedLog& log = CapturedLog::instance();
  log.take();
  LibraryState state(AppConfig{}, std::nullopt);
  auto never = std::make_shared<std::atomic<bool>>(false);
  Task<void> loop = spawn(loop_until_stopped(never));
  ASSERT_TRUE(block_on(state.oplog_task_put(OplogTask{[] {}, loop})).has_value());
  ASSERT_TRUE(block_on(oplog_task_stop_wait(state, 100ms)).has_value());
  EXPECT_EQ(log.take(),
            std::vector<std::string>{"op log: the last flush takes too long, not waiting for it"});
  EXPECT_FALSE(loop.is_finished());
  never->store(true);
  EXPECT_TRUE(loop.wait().has_value());
}

TEST(LibraryState, OneLibraryJobAtATimeAndItsHoldLetsGoOnEveryWayOut) {
  LibraryState state(AppConfig{}, std::nullopt);
  const auto failing_job = [&]() -> Status<std::string> {
    auto hold = state.library_job().try_take();
    if (!hold) return make_unexpected(std::string(kLibraryJobBusy));
    EXPECT_TRUE(state.library_job().busy());
    EXPECT_FALSE(state.library_job().try_take()) << "a second job fails at once";
    return make_unexpected(std::string("the job's own failure"));
  };
  EXPECT_EQ(failing_job().error(), "the job's own failure");
  EXPECT_FALSE(state.library_job().busy()) << "an error lets go of it";
  std::optional<LibraryJobHold> moved;
  {
    auto hold = state.library_job().try_take();
    ASSERT_TRUE(hold);
    moved.emplace(std::move(*hold));
  }
  EXPECT_TRUE(state.library_job().busy()) << "the moved-from hold lets go of nothing";
  moved.reset();
  EXPECT_TRUE(state.library_job().try_take());
}

}  // namespace
}  // namespace quillory
