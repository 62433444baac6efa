#pragma once
// A window host that records what the boot sequence asks of the windows.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/launch_tokens.h"
#include "app/shell/window_host.h"

namespace quillory::testing {

class RecordingWindows final : public shell::WindowHost {
 public:
  void show(shell::WindowLabel w) override { record(w, "show"); }
  void focus(shell::WindowLabel w) override { record(w, "focus"); }
  void close(shell::WindowLabel w) override { record(w, "close"); }
  void reload(shell::WindowLabel w) override { record(w, "reload"); }

  std::vector<std::string> events() const {
    std::lock_guard guard(mutex_);
    return events_;
  }
  // Waits until `count` requests were recorded.
  bool wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return events_.size() >= count; });
  }

 private:
  void record(shell::WindowLabel w, const char* action) {
    {
      std::lock_guard guard(mutex_);
      events_.push_back(std::string(shell::window_label_text(w)) + " " + action);
    }
    changed_.notify_all();
  }
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> events_;
};

}  // namespace quillory::testing
