#include "core/decode/rawlink_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/observability/log.h"

namespace quillory {
namespace {

struct RecordedEvent {
  LogLevel level;
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;
};

class RecordingSubscriber : public LogSubscriber {
 public:
  bool enabled(LogLevel, std::string_view) const override { return true; }
  void write(const LogEvent& event) override {
    RecordedEvent recorded{event.level, std::string(event.message), {}};
    for (const LogField& field : event.fields) {
      recorded.fields.emplace_back(std::string(field.name), field.value);
    }
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(recorded));
  }
  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
};

RecordingSubscriber& recorder() {
  static RecordingSubscriber* installed = [] {
    auto subscriber = std::make_unique<RecordingSubscriber>();
    RecordingSubscriber* raw = subscriber.get();
    if (!log_subscriber_install(std::move(subscriber))) std::abort();
    return raw;
  }();
  return *installed;
}

TEST(PerformanceModeApply, WithoutTheRawBridgeResizesAndOnlyLogs) {
  RecordingSubscriber& log = recorder();
  ComputePools pools(16, 32 * kGiB);
  performance_mode_apply(pools, PerformanceMode::Light);
  EXPECT_EQ(pools.read().foreground()->thread_count(), 14u);

  bool logged = false;
  for (const RecordedEvent& event : log.events()) {
    if (event.message != "the RAW bridge keeps its own thread count") continue;
    logged = true;
    EXPECT_EQ(event.level, LogLevel::Info);
    ASSERT_EQ(event.fields.size(), 1u);
    EXPECT_EQ(event.fields[0].first, "error");
    EXPECT_FALSE(event.fields[0].second.empty());
  }
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace quillory
