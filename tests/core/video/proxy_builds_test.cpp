#include "core/video/proxy_builds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "core/compute/task.h"
#include "tests/core/video/video_fixtures.h"
#include "tests/support/filled_hash.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::TempDir;

int lines_in(const std::filesystem::path& path) {
  std::ifstream in(path);
  int count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

class ProxyBuildsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "lib" / ".quillory");
    std::ofstream(dir_ / "lib" / "a.mov") << "movie";
    const auto ffmpeg = testing::system_ffmpeg();
    ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
    ASSERT_TRUE(testing::make_clip(*ffmpeg, dir_ / "whole.mp4", "64x48", "libx264", 1.0));
    // Probe and conversion each log one line; the conversion takes a while, then writes a
    // finished MP4.
    testing::write_script(dir_ / "ffmpeg",
                          "echo \"$*\" >> '" + (dir_ / "calls").string() + "'\n"
                          "for last; do :; done\n"
                          "case \" $* \" in *\" -y \"*) ;; *) echo '  Stream #0:0: Video: h264' >&2; exit 1;; esac\n"
                          "if [ -e '" + (dir_ / "hang").string() + "' ]; then exec sleep 30; fi\n"
                          "sleep 0.4\ncat '" + (dir_ / "whole.mp4").string() + "' > \"${last#file:}\"\n");
  }
  ProxyRequest request() {
    return ProxyRequest{dir_ / "ffmpeg", dir_ / "lib", dir_ / "lib" / "a.mov", std::make_shared<std::atomic<bool>>(false),
                        testing::hash_of(7), 1};
  }

  TempDir dir_;
  VideoProxyBuilds builds_;
  const Uuid asset_ = Uuid::new_v4();
};

TEST_F(ProxyBuildsTest, ConcurrentRequestsShareOneBuild) {
  auto first = spawn(builds_.run(asset_, request()));
  auto second = spawn(builds_.run(asset_, request()));
  auto a = first.wait();
  auto b = second.wait();
  ASSERT_TRUE(a && *a) << (a ? a->error() : a.error().text());
  ASSERT_TRUE(b && *b);
  EXPECT_EQ(**a, **b);
  EXPECT_EQ(lines_in(dir_ / "calls"), 2);  // one probe, one conversion
  EXPECT_EQ(builds_.builds_started(), 1u);

  // After the build a new request starts a new one, which finds the proxy at once.
  auto again = block_on(builds_.run(asset_, request()));
  ASSERT_TRUE(again && *again);
  EXPECT_EQ(**again, **a);
  EXPECT_EQ(lines_in(dir_ / "calls"), 2);
  EXPECT_EQ(builds_.builds_started(), 2u);
}

TEST_F(ProxyBuildsTest, ACancelReachesEveryWaitingRequestAndTheNextStartsOver) {
  std::ofstream(dir_ / "hang") << "";
  // Both requests run on a context of the test's own until they wait, so that both have joined
  // the build before it is cancelled, however slowly the machine schedules them.
  asio::io_context requests;
  auto keep = asio::make_work_guard(requests);
  auto first = spawn_on(requests.get_executor(), builds_.run(asset_, request()));
  auto second = spawn_on(requests.get_executor(), builds_.run(asset_, request()));
  requests.poll();
  std::thread driver([&requests] { requests.run(); });
  while (lines_in(dir_ / "calls") < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(builds_.cancel(asset_));
  const std::string cancelled = "the playback proxy for " + (dir_ / "lib" / "a.mov").string() + " was cancelled";
  auto a = first.wait();
  auto b = second.wait();
  keep.reset();
  driver.join();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, ProxyOutcome(make_unexpected(cancelled)));
  EXPECT_EQ(*b, ProxyOutcome(make_unexpected(cancelled)));
  EXPECT_FALSE(builds_.cancel(asset_));

  std::filesystem::remove(dir_ / "hang");
  auto next = block_on(builds_.run(asset_, request()));
  ASSERT_TRUE(next && *next);
  EXPECT_EQ(builds_.builds_started(), 2u);
}

TEST_F(ProxyBuildsTest, ACancelWithoutABuildChangesNothing) { EXPECT_FALSE(builds_.cancel(asset_)); }

}  // namespace
}  // namespace quillory
