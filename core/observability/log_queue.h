#pragma once
// The hand-over between the threads that log and the one writer thread: a bounded
// multi-producer, single-consumer ring of formatted lines. Offering a line never waits; when the
// ring is full the new line is dropped (and counted), so logging never slows its caller down.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quillory {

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

}  // namespace quillory
