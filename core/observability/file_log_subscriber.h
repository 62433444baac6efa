#pragma once
// The subscriber that file logging installs: filters on the caller's thread, formats there, and
// offers the line to the writer's queue without waiting.
#include <memory>

#include "core/observability/log.h"
#include "core/observability/log_filter.h"
#include "core/observability/log_queue.h"

namespace quillory {

class FileLogSubscriber final : public LogSubscriber {
 public:
  FileLogSubscriber(LogFilter filter, std::shared_ptr<LogLineQueue> queue);

  bool enabled(LogLevel level, std::string_view target) const override;
  void write(const LogEvent& event) override;

 private:
  LogFilter filter_;
  std::shared_ptr<LogLineQueue> queue_;
};

}  // namespace quillory
