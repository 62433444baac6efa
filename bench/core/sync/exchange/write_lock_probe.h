#pragma once
// How long the exchange keeps other writers out at a time: a thread that keeps taking the
// catalogue's write lock for a moment, retrying at once whenever it is taken (no busy-handler
// back-off, which would sleep through the short gaps between the exchange's transactions), and
// remembers the longest it had to wait: about the longest single hold.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/db/connection.h"

namespace quillory::bench {

class WriteLockProbe {
 public:
  explicit WriteLockProbe(const std::filesystem::path& catalogue)
      : connection_(db::Connection::open({.file = catalogue, .create_if_missing = false,
                                          .busy_timeout = std::chrono::milliseconds(0)})
                        .value()),
        thread_([this] { run(); }) {}
  ~WriteLockProbe() { stop(); }

  // Milliseconds of the longest wait; stops the probe.
  double stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return longest_ms_;
  }

 private:
  void run() {
    while (!done_) {
      const auto start = std::chrono::steady_clock::now();
      while (!done_ && !connection_.execute("BEGIN IMMEDIATE")) std::this_thread::yield();
      if (!connection_.execute("COMMIT")) continue;
      const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - start;
      longest_ms_ = std::max(longest_ms_, waited.count());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  db::Connection connection_;
  std::atomic<bool> done_{false};
  double longest_ms_ = 0;
  std::thread thread_;
};

}  // namespace quillory::bench
