#pragma once
// The writer thread "quillory-log": the only code that touches the log file. It takes lines in
// queue order, appends them, and flushes whenever the queue runs empty.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/observability/daily_log_file.h"

namespace quillory {

// The hand-over between the threads that log and the one writer thread: a bounded
// multi-producer, single-consumer ring of formatted lines. Offering a line never waits; when the
// ring is full the new line is dropped (and counted), so logging never slows its caller down.
inline constexpr std::size_t kLogQueueCapacity = 128'000;

class LogLineQueue {
 public:
  explicit LogLineQueue(std::size_t capacity = kLogQueueCapacity);
  ~LogLineQueue();
  LogLineQueue(const LogLineQueue&) = delete;
  LogLineQueue& operator=(const LogLineQueue&) = delete;

  // Any thread. False when the ring is full: the line is dropped.
  bool try_push(std::string line);
  // The consumer only. False when no line is ready.
  bool try_pop(std::string& out);
  // The consumer only. Waits for a line; false once the queue is closed and drained.
  bool pop_wait(std::string& out);
  // Wakes the consumer for good: pop_wait returns false when nothing is left.
  void close();

  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Cell;

  const std::size_t capacity_;
  std::unique_ptr<Cell[]> cells_;
  alignas(64) std::atomic<std::uint64_t> enqueue_pos_{0};
  alignas(64) std::uint64_t dequeue_pos_ = 0;  // consumer-owned
  alignas(64) std::atomic<bool> consumer_waiting_{false};
  std::atomic<std::uint32_t> wake_{0};
  std::atomic<bool> closed_{false};
  std::atomic<std::uint64_t> dropped_{0};
};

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
