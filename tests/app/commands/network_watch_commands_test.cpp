// The folder watch of a library on a network share, over the page's WebSocket. The library's
// clock is the test's, so the timed passes come when the test moves it, and the test moves the
// share link as the share poll would when the share goes away and comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/jobs/library_job.h"
#include "core/library/device_context.h"
#include "core/library/library.h"
#include "tests/app/commands/library_watch_calls.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/core/library/test_clocks.h"
#include "tests/support/captured_log.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::asset_paths;
using testing::CapturedLog;
using testing::eventually;
using testing::kScanArgs;
using testing::write_jpeg;
using Paths = std::vector<std::string>;

// Before any library installs file logging, which would take the process's log subscriber.
CapturedLog& captured_log = CapturedLog::instance();

std::shared_ptr<LibraryState> state_with_clock(const testing::TestComputer& computer,
                                               std::shared_ptr<const Clock> clock) {
  std::shared_ptr<LibraryState> state = computer.state();
  DeviceContext context = *computer.context;
  context.clock = std::move(clock);
  state->device_context_store(std::make_shared<const DeviceContext>(std::move(context)));
  return state;
}

class NetworkWatch : public ::testing::Test {
 protected:
  NetworkWatch() {
    captured_log.take();
    EXPECT_EQ(program.ok("library_create", Json{{"path", library.native()}})["kind"], "ready");
    EXPECT_EQ(program.ok("library_sync_status")["volume_kind"], "network");
  }
  ~NetworkWatch() override {
    // Another library ends the watch with a null answer (it looks before every wait).
    EXPECT_EQ(program.ok("library_create", Json{{"path", (computer.dir / "other").native()}})["kind"], "ready");
    if (watch) {
      EXPECT_EQ(watch_page.answer(*watch), (Json{{"id", *watch}, {"ok", nullptr}}));
    }
  }

  void start_watch() { watch = watch_page.start("library_watch", kScanArgs); }
  void queue_named(const std::string& path) {
    testing::catalogue_rows(*program.state, "INSERT INTO sync_added_paths (path, queued_ms) VALUES ('" + path +
                                                "', " + std::to_string(clock->now()) + ")");
  }
  Paths assets() { return asset_paths(*program.state); }
  bool has_asset(const std::string& path) {
    const Paths all = assets();
    return std::find(all.begin(), all.end(), path) != all.end();
  }
  bool logged(const std::string& message) {
    for (std::string& line : captured_log.take()) log_lines.push_back(std::move(line));
    return CapturedLog::count(log_lines, message) > 0;
  }
  Library& open_library() { return *program.state->current_library(); }

  testing::TestComputer computer{true};
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>(unix_millis(
      std::chrono::system_clock::now()));
  testing::WireProgram program{state_with_clock(computer, clock)};
  testing::PageCalls watch_page{program.fixture->port(), program.fixture->main_token()};
  std::optional<int> watch;
  std::vector<std::string> log_lines;
  const fs::path library = computer.dir / "library";
};

TEST_F(NetworkWatch, TimedPassesSettleNamedPathsThenTheWholeShareAndWaitOutABusyLibrary) {
  // Written before the watch starts, so that only the timed passes can find them.
  write_jpeg(library / "named" / "b.jpg", 1);
  write_jpeg(library / "named" / "c.jpg", 2);
  write_jpeg(library / "early" / "a.jpg", 3);
  queue_named("named/b.jpg");
  start_watch();

  // The named pass is due 5 s after the watch's start on the library clock; the clock moves on
  // until it has run, staying well short of the 10 minutes of a whole pass.
  std::int64_t moved = 0;
  ASSERT_TRUE(eventually([&] {
    if (moved < 400'000) {
      clock->advance(5'000);
      moved += 5'000;
      std::this_thread::sleep_for(200ms);
    }
    return !assets().empty();
  }));
  EXPECT_EQ(assets(), Paths{"named/b.jpg"}) << "a named pass settles the named paths alone";

  {
    std::optional<LibraryJobHold> busy;  // once the named pass has ended with its pull
    ASSERT_TRUE(eventually([&] { return (busy = program.state->library_job().try_take()).has_value(); }));
    queue_named("named/c.jpg");
    clock->advance(5'000);
    std::this_thread::sleep_for(2500ms);  // two ticks or more find the library busy
    EXPECT_EQ(assets(), Paths{"named/b.jpg"});
  }
  EXPECT_TRUE(eventually([&] { return assets().size() == 2; })) << "the skipped pass runs once the library is free";

  clock->advance(600'000);
  EXPECT_TRUE(eventually([&] { return assets().size() == 3; }));
  EXPECT_EQ(assets(), (Paths{"early/a.jpg", "named/b.jpg", "named/c.jpg"}));
}

TEST_F(NetworkWatch, AShareThatComesBackIsReconciledWholeAndWatchedAfresh) {
  start_watch();
  int shade = 0;
  ASSERT_TRUE(eventually([&] {
    ++shade;
    write_jpeg(library / "first" / ("f" + std::to_string(shade) + ".jpg"), shade);
    std::this_thread::sleep_for(300ms);
    return !assets().empty();
  })) << "a local change is reconciled";
  ASSERT_TRUE(eventually([&] { return assets().size() == static_cast<std::size_t>(shade); }));
  std::this_thread::sleep_for(1500ms);  // the watcher's last batches are handled

  // The share goes away: its folder with it, and the link goes offline once it has been silent
  // for 30 s. The old watcher reports its root gone; that reconcile fails on the absent folder.
  const fs::path gone = computer.dir / "library.gone";
  fs::rename(library, gone);
  ASSERT_TRUE(eventually([&] { return logged("reconcile after a local change failed"); }));
  share_link_mark_unanswered(open_library());
  clock->advance(kShareOfflineAfterMs);
  share_link_mark_unanswered(open_library());
  EXPECT_EQ(program.ok("library_sync_status")["link"], "offline");
  ASSERT_TRUE(eventually([&] { return logged("the share does not answer"); }));

  // No timed pass while the share is away, however long.
  clock->advance(700'000);
  std::this_thread::sleep_for(2500ms);
  EXPECT_FALSE(logged("a timed reconcile of the share failed"));

  // It comes back as a new mount of the same folder, with a file the old watcher never saw.
  fs::copy(gone, library, fs::copy_options::recursive);
  write_jpeg(library / "meanwhile" / "m.jpg", 200);
  share_link_mark_answered(open_library(), true);
  EXPECT_TRUE(eventually([&] { return has_asset("meanwhile/m.jpg"); })) << "the next tick reconciles the whole share";
  EXPECT_TRUE(logged("the share answers again"));

  // The old watcher watches the moved folder; only a new one sees copies into the new mount.
  const std::size_t before = assets().size();
  ASSERT_TRUE(eventually([&] {
    ++shade;
    write_jpeg(library / "after" / ("a" + std::to_string(shade) + ".jpg"), shade);
    std::this_thread::sleep_for(300ms);
    return assets().size() > before;
  }));
}

}  // namespace
}  // namespace quillory
