#pragma once
// Records every log event of the test process, so tests can look for the warnings they expect.
#include <mutex>
#include <string>
#include <vector>

#include "core/observability/log.h"

namespace quillory::testing {

struct RecordedLog {
  std::string message;
  std::string error;  // the field "error", when given
};

class LogRecorder final : public LogSubscriber {
 public:
  // The process's one recorder, installed on first use.
  static LogRecorder& instance();

  bool enabled(LogLevel, std::string_view) const override { return true; }
  void write(const LogEvent& event) override;

  std::vector<RecordedLog> with_message(std::string_view message) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedLog> events_;
};

}  // namespace quillory::testing
