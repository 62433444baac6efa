/*
 * Moves formatted log lines from the threads that log to the single thread that writes them.
 * Producers claim a cell of the ring by advancing a shared position and publish the line through
 * that cell's sequence number; the writer loop pops cells in position order, changes file when
 * asked, and appends. It flushes each time it finds nothing ready, then sleeps until a producer or
 * close() wakes it. Shutdown has to close the queue before joining the thread.
 */
#include "core/observability/log_writer.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "platform/threads.h"

namespace quillory {

Result<std::unique_ptr<LogWriter>, IoError> LogWriter::start(std::shared_ptr<LogLineQueue> queue,
                                                             DailyLogFile file) {
  std::unique_ptr<LogWriter> writer(new LogWriter(std::move(queue), std::move(file)));
  try {
    // The raw pointer stays valid when the unique_ptr is returned, because only the pointer moves
    // and not the LogWriter. If the thread cannot start, thread_ stays unjoinable and the
    // destructor returns without closing the queue.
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
  // Must come before join: run() leaves its loop only when pop_wait returns false, which needs a
  // closed queue.
  queue_->close();
  thread_.join();
}

void LogWriter::switch_file(DailyLogFile file) {
  std::lock_guard guard(switch_mutex_);
  // A second call before the writer has picked up the first file replaces it, so just the latest
  // one is used.
  next_file_ = std::move(file);
  switching_.store(true, std::memory_order_release);
}

void LogWriter::take_switch() {
  // The flag spares the mutex on the usual path. It changes only under the lock together with
  // next_file_, so seeing it set means a file is waiting.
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
    // Runs after the pop and before the append, so a switch made while the writer sleeps takes
    // effect with the next line, which already goes to the new file.
    take_switch();
    file_.append(line, std::chrono::system_clock::now());
  }
  file_.flush();
}

// Each cell carries a sequence number that says whose turn it is: equal to a producer's claimed
// position when the cell is free for it, position + 1 once the line is published for the
// consumer, position + capacity after the consumer has emptied it for the next lap.
struct LogLineQueue::Cell {
  std::atomic<std::uint64_t> sequence{0};
  std::string line;
};

LogLineQueue::LogLineQueue(std::size_t capacity)
    : capacity_(capacity), cells_(std::make_unique<Cell[]>(capacity)) {
  for (std::size_t i = 0; i < capacity_; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
}

LogLineQueue::~LogLineQueue() = default;

bool LogLineQueue::try_push(std::string line) {
  std::uint64_t pos = enqueue_pos_.load(std::memory_order_relaxed);
  Cell* cell = nullptr;
  for (;;) {
    cell = &cells_[pos % capacity_];
    const std::uint64_t sequence = cell->sequence.load(std::memory_order_acquire);
    // With capacity 4, position 5 maps to cell 1: sequence 5 means free, 2 means last lap's line
    // is still unread (lag -3, full), and 6 means another producer took the position, so it is
    // read again.
    const auto lag = static_cast<std::int64_t>(sequence - pos);
    if (lag == 0) {
      if (enqueue_pos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
    } else if (lag < 0) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    } else {
      pos = enqueue_pos_.load(std::memory_order_relaxed);
    }
  }
  cell->line = std::move(line);
  cell->sequence.store(pos + 1, std::memory_order_release);

  // Pairs with the fence in pop_wait: either the consumer sees this line on its second look,
  // or this producer sees that it went to sleep and wakes it.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (consumer_waiting_.load(std::memory_order_relaxed)) {
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
  }
  return true;
}

bool LogLineQueue::try_pop(std::string& out) {
  Cell& cell = cells_[dequeue_pos_ % capacity_];
  const std::uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
  // A cell that is claimed but not yet published also stops here, even if later cells are ready;
  // this keeps lines in claim order.
  if (sequence != dequeue_pos_ + 1) return false;
  out = std::move(cell.line);
  cell.line = std::string();
  cell.sequence.store(dequeue_pos_ + capacity_, std::memory_order_release);
  ++dequeue_pos_;
  return true;
}

bool LogLineQueue::pop_wait(std::string& out) {
  for (;;) {
    if (try_pop(out)) return true;
    // Read before the second look, so a wake-up that arrives after it changes the value and wait()
    // returns at once.
    const std::uint32_t seen = wake_.load(std::memory_order_acquire);
    consumer_waiting_.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const bool popped = try_pop(out);
    if (popped || closed_.load(std::memory_order_acquire)) {
      consumer_waiting_.store(false, std::memory_order_relaxed);
      return popped;
    }
    wake_.wait(seen, std::memory_order_acquire);
    consumer_waiting_.store(false, std::memory_order_relaxed);
  }
}

void LogLineQueue::close() {
  // Stored before wake_ is bumped, so a consumer woken by the bump finds the queue closed.
  closed_.store(true, std::memory_order_release);
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_one();
}

}  // namespace quillory
