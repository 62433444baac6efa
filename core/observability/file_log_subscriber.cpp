/*
 * Connects the logging facade to the file writer's queue, passing on finished text instead of
 * events.
 */
#include "core/observability/file_log_subscriber.h"

#include <chrono>
#include <utility>

#include "core/observability/log_line.h"

namespace quillory {

FileLogSubscriber::FileLogSubscriber(LogFilter filter, std::shared_ptr<LogLineQueue> queue)
    : filter_(std::move(filter)), queue_(std::move(queue)) {}

bool FileLogSubscriber::enabled(LogLevel level, std::string_view target) const {
  return filter_.enabled(level, target);
}

void FileLogSubscriber::write(const LogEvent& event) {
  // Formatting here stamps the moment of the call and copies the event's borrowed text.
  queue_->try_push(log_line_format(std::chrono::system_clock::now(), event));
}

}  // namespace quillory
