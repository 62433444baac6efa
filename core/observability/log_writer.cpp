#include "core/observability/log_writer.h"

#include <chrono>
#include <string>
#include <system_error>
#include <utility>

#include "platform/thread_name.h"

namespace quillory {

Result<std::unique_ptr<LogWriter>, IoError> LogWriter::start(std::shared_ptr<LogLineQueue> queue,
                                                             DailyLogFile file) {
  std::unique_ptr<LogWriter> writer(new LogWriter(std::move(queue), std::move(file)));
  try {
    writer->thread_ = std::thread([w = writer.get()] { w->run(); });
  } catch (const std::system_error& e) {
    return make_unexpected(IoError::from_code(e.code()));
  }
  return writer;
}

LogWriter::LogWriter(std::shared_ptr<LogLineQueue> queue, DailyLogFile file)
    : queue_(std::move(queue)), file_(std::move(file)) {}

LogWriter::~LogWriter() {
  if (!thread_.joinable()) return;
  queue_->close();
  thread_.join();
}

void LogWriter::switch_file(DailyLogFile file) {
  std::lock_guard guard(switch_mutex_);
  next_file_ = std::move(file);
  switching_.store(true, std::memory_order_release);
}

void LogWriter::take_switch() {
  if (!switching_.load(std::memory_order_acquire)) return;
  std::lock_guard guard(switch_mutex_);
  file_.flush();
  file_ = std::move(*next_file_);
  next_file_.reset();
  switching_.store(false, std::memory_order_relaxed);
}

void LogWriter::run() {
  platform::set_current_thread_name("quillory-log");
  std::string line;
  for (;;) {
    if (!queue_->try_pop(line)) {
      file_.flush();
      if (!queue_->pop_wait(line)) break;
    }
    take_switch();
    file_.append(line, std::chrono::system_clock::now());
  }
  file_.flush();
}

}  // namespace quillory
