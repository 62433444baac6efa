#pragma once
// One library job at a time (adopting a folder, a sync scan, a folder sync): a job holds the
// process's one flag for as long as it runs, and lets go of it on every way out, errors and
// cancellation included, because letting go is the holder's destruction.
#include <atomic>
#include <optional>
#include <string_view>
#include <utility>

namespace quillory {

inline constexpr std::string_view kLibraryJobBusy = "another library job is already running";

class LibraryJobHold {
 public:
  LibraryJobHold(LibraryJobHold&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
  LibraryJobHold& operator=(LibraryJobHold&&) = delete;
  LibraryJobHold(const LibraryJobHold&) = delete;
  LibraryJobHold& operator=(const LibraryJobHold&) = delete;
  ~LibraryJobHold() {
    if (flag_ != nullptr) flag_->store(false);
  }

  // None, at once, while another job holds the flag.
  static std::optional<LibraryJobHold> try_take(std::atomic<bool>& flag) {
    bool expected = false;
    if (!flag.compare_exchange_strong(expected, true)) return std::nullopt;
    return LibraryJobHold(flag);
  }

 private:
  explicit LibraryJobHold(std::atomic<bool>& flag) : flag_(&flag) {}
  std::atomic<bool>* flag_;
};

}  // namespace quillory
