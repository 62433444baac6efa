#include "tests/core/library/log_recorder.h"

#include <cstdlib>
#include <memory>

namespace quillory::testing {

LogRecorder& LogRecorder::instance() {
  static LogRecorder* installed = [] {
    auto recorder = std::make_unique<LogRecorder>();
    LogRecorder* raw = recorder.get();
    if (!log_subscriber_install(std::move(recorder))) std::abort();
    return raw;
  }();
  return *installed;
}

void LogRecorder::write(const LogEvent& event) {
  RecordedLog recorded{std::string(event.message), {}};
  for (const LogField& field : event.fields) {
    if (field.name == "error") recorded.error = field.value;
  }
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(recorded));
}

std::vector<RecordedLog> LogRecorder::with_message(std::string_view message) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedLog> found;
  for (const RecordedLog& event : events_) {
    if (event.message == message) found.push_back(event);
  }
  return found;
}

void LogRecorder::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace quillory::testing
