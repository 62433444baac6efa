#pragma once
// A FIFO put where a file is expected, and a check that a call does not wait on it: a call that
// blocks is released by opening the FIFO's other end, so the test fails instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

namespace quillory::testing {

inline void make_fifo(const std::filesystem::path& path) { ::mkfifo(path.c_str(), 0600); }

// True when `call` returned within the time; otherwise the FIFO is opened for writing and closed,
// which ends a reader's wait, and the answer is false.
inline bool returns_without_waiting_on(const std::filesystem::path& fifo, const std::function<void()>& call,
                                       std::chrono::seconds within = std::chrono::seconds(10)) {
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(within) == std::future_status::ready) return true;
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  return false;
}

}  // namespace quillory::testing
