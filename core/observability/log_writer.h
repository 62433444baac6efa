#pragma once
// The writer thread "quillory-log": the only code that touches the log file. It takes lines in
// queue order, appends them, and flushes whenever the queue runs empty.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/observability/daily_log_file.h"
#include "core/observability/log_queue.h"

namespace quillory {

class LogWriter {
 public:
  // Fails when the thread cannot be started.
  static Result<std::unique_ptr<LogWriter>, IoError> start(std::shared_ptr<LogLineQueue> queue,
                                                           DailyLogFile file);
  // Writes what is still queued, then stops the thread.
  ~LogWriter();
  // The writer moves to `file` before its next line (the current library's log folder changed).
  void switch_file(DailyLogFile file);
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

 private:
  LogWriter(std::shared_ptr<LogLineQueue> queue, DailyLogFile file);
  void run();
  void take_switch();

  std::shared_ptr<LogLineQueue> queue_;
  DailyLogFile file_;
  std::mutex switch_mutex_;
  std::optional<DailyLogFile> next_file_;
  std::atomic<bool> switching_{false};
  std::thread thread_;
};

}  // namespace quillory
