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
#include <system_error>

namespace quillory::testing {

inline void make_fifo(const std::filesystem::path& path) { ::mkfifo(path.c_str(), 0600); }

// True when `call` returned within the time; otherwise every FIFO in the folder of `fifo` (the
// FIFO itself, or the FIFO after the call moved it to another name there) is opened for writing
// and closed, which ends a reader's wait, until the call returns; the answer is then false.
inline bool returns_without_waiting_on(const std::filesystem::path& fifo, const std::function<void()>& call,
                                       std::chrono::seconds within = std::chrono::seconds(10)) {
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(within) == std::future_status::ready) return true;
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fifo.parent_path(), ec)) {
      struct stat info {};
      if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) continue;
      const int writer = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
  }
  return false;
}

}  // namespace quillory::testing
