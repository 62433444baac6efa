// The crash-report upload pass against a crash-report service on a loopback port.
#include <gtest/gtest.h>

#include <fstream>

#include "app/services/crash_upload.h"
#include "app/state/library_state.h"
#include "core/compute/task.h"
#include "core/observability/crash_reports.h"
#include "tests/support/captured_log.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::CannedAnswer;
using testing::CapturedLog;
using testing::LoopbackHttpServer;

class CrashUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    crash_reporting_flag.store(true);
    CapturedLog::instance().take();
  }
  void TearDown() override { crash_reporting_flag.store(false); }

  // Answers the reports in turn with the given statuses.
  void serve(std::vector<int> statuses, std::chrono::milliseconds stall = {}) {
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    server = std::make_unique<LoopbackHttpServer>([statuses, next, stall](const testing::SeenRequest&) {
      const int status = statuses[std::min(next->fetch_add(1), statuses.size() - 1)];
      return CannedAnswer{status, "Whatever", "ignored", stall};
    });
    env.set("QUILLORY_CRASH_URL", server->base_url());
  }
  // A pending report named so that `order` sorts it.
  std::filesystem::path report(int order, const std::string& bytes) {
    const std::filesystem::path file = dir / "pending" / ("000000000" + std::to_string(order) + "-1-0.json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  UploadSummary pass(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto ran = block_on(crash_report_upload(state, dir.path(), timeout));
    EXPECT_TRUE(ran.has_value());
    return ran.value_or(UploadSummary{});
  }

  testing::TempDir dir;
  testing::ScopedEnv env;
  std::unique_ptr<LoopbackHttpServer> server;
  std::shared_ptr<LibraryState> state = std::make_shared<LibraryState>(AppConfig{}, std::nullopt);
};

TEST_F(CrashUpload, AcceptedAndRefusedReportsLeaveOthersStay) {
  serve({201, 413, 503, 400, 302});
  const auto a = report(1, R"({"report":"a"})");
  const auto b = report(2, R"({"report":"b"})");
  const auto c = report(3, R"({"report":"c"})");
  const auto d = report(4, R"({"report":"d"})");
  const auto e = report(5, R"({"report":"e"})");
  EXPECT_EQ(pass(), (UploadSummary{1, 2, 2}));
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_TRUE(std::filesystem::exists(c));
  EXPECT_FALSE(std::filesystem::exists(d));
  EXPECT_TRUE(std::filesystem::exists(e));

  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/crash");
  EXPECT_NE(requests[0].headers.find("content-type: application/json"), std::string::npos);
  EXPECT_EQ(requests[0].headers.find("user-agent"), std::string::npos);
  EXPECT_EQ(requests[2].body, R"({"report":"c"})");
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(),
                               "crash report upload pass finished summary=sent=1 kept=2 dropped=2"),
            1u);
  EXPECT_FALSE(state->crash_upload_running().load());
}

TEST_F(CrashUpload, OnlyReportsUpToSixtyFourKibibytesAreSent) {
  serve({200});
  const auto fits = report(1, std::string(kCrashUploadMaxBytes, 'x'));
  const auto over = report(2, std::string(kCrashUploadMaxBytes + 1, 'y'));
  EXPECT_EQ(pass(), (UploadSummary{1, 0, 1}));
  EXPECT_FALSE(std::filesystem::exists(fits));
  EXPECT_FALSE(std::filesystem::exists(over));
  ASSERT_EQ(server->requests().size(), 1u);
  EXPECT_EQ(server->requests()[0].body.size(), kCrashUploadMaxBytes);
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(), "dropping oversized crash report path="), 1u);
}

TEST_F(CrashUpload, AnUnreachableOrStalledServiceKeepsEveryReport) {
  serve({200}, std::chrono::milliseconds(3000));
  const auto first = report(1, "{}");
  const auto second = report(2, "{}");
  EXPECT_EQ(pass(std::chrono::milliseconds(200)), (UploadSummary{0, 2, 0}));
  server.reset();
  EXPECT_EQ(pass(), (UploadSummary{0, 2, 0}));
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second));
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(), "crash report upload failed; keeping it for later"), 4u);
}

TEST_F(CrashUpload, WithNoServiceSetNothingIsSentAndASavedAddressServesAsTheVariable) {
  serve({200});
  const auto kept = report(1, "{}");
  for (const std::optional<std::string>& variable : {std::optional<std::string>(""), std::optional<std::string>()}) {
    env.set("QUILLORY_CRASH_URL", variable);
    EXPECT_EQ(pass(), (UploadSummary{}));
  }
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_TRUE(server->requests().empty());

  AppConfig saved;
  saved.crash_url = server->base_url();
  state = std::make_shared<LibraryState>(saved, std::nullopt);
  EXPECT_EQ(pass(), (UploadSummary{1, 0, 0}));
  ASSERT_EQ(server->requests().size(), 1u);
  EXPECT_EQ(server->requests()[0].target, "/v1/crash");
}

TEST_F(CrashUpload, SwitchingOffStopsBeforeTheNextReportAndOnlyOnePassRunsAtATime) {
  server = std::make_unique<LoopbackHttpServer>([](const testing::SeenRequest&) {
    crash_reporting_flag.store(false);
    return CannedAnswer{200, "OK", ""};
  });
  env.set("QUILLORY_CRASH_URL", server->base_url());
  report(1, "{}");
  const auto later = report(2, "{}");
  EXPECT_EQ(pass(), (UploadSummary{1, 0, 0}));
  EXPECT_TRUE(std::filesystem::exists(later));

  crash_reporting_flag.store(true);
  state->crash_upload_running().store(true);  // a pass is under way
  EXPECT_EQ(pass(), (UploadSummary{}));
  EXPECT_TRUE(std::filesystem::exists(later));
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(), "crash report upload pass finished"), 1u);
}

}  // namespace
}  // namespace quillory
