#pragma once
// The process's log subscriber in tests: keeps every line ("<message> field=value ...").
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/base/panic.h"
#include "core/observability/log.h"

namespace quillory::testing {

class CapturedLog final : public LogSubscriber {
 public:
  static CapturedLog& instance() {
    static CapturedLog* log = [] {
      auto owned = std::make_unique<CapturedLog>();
      CapturedLog* raw = owned.get();
      // Must come before anything sets file logging up, which installs its own subscriber.
      if (!log_subscriber_install(std::move(owned))) panic("a log subscriber was installed before the test's");
      return raw;
    }();
    return *log;
  }
  bool enabled(LogLevel, std::string_view) const override { return true; }
  void write(const LogEvent& event) override {
    std::lock_guard guard(mutex_);
    std::string line(event.message);
    for (const LogField& field : event.fields) line += " " + std::string(field.name) + "=" + field.value;
    lines_.push_back(line);
  }
  std::vector<std::string> take() {
    std::lock_guard guard(mutex_);
    return std::exchange(lines_, {});
  }
  // How many of the lines taken so far begin with `message`.
  static std::size_t count(const std::vector<std::string>& lines, const std::string& message) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind(message, 0) == 0;
    }));
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace quillory::testing
