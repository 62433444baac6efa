#pragma once
// The jobs module: how jobs share the machine and the library (cancel flags, the one-job flag,
// the background slot and the pause for the user's activity). It uses base and compute.
//
// One library job at a time: an import, the adoption of a folder and the folder reconciles
// each hold the library's job flag while they run, so that no reconcile looks at a folder
// while an import is still putting files into it.
#include <atomic>
#include <optional>
#include <string_view>
#include <utility>

namespace quillory {

inline constexpr std::string_view kLibraryJobBusy = "another library job is already running";

class LibraryJobFlag;

// The flag, held; given back when the hold ends.
class LibraryJobHold {
 public:
  LibraryJobHold(LibraryJobHold&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
  LibraryJobHold& operator=(LibraryJobHold&& other) noexcept {
    if (this != &other) {
      release();
      flag_ = std::exchange(other.flag_, nullptr);
    }
    return *this;
  }
  ~LibraryJobHold() { release(); }

 private:
  friend class LibraryJobFlag;
  explicit LibraryJobHold(std::atomic<bool>* flag) : flag_(flag) {}
  void release() {
    if (flag_ != nullptr) flag_->store(false);
    flag_ = nullptr;
  }
  std::atomic<bool>* flag_;
};

class LibraryJobFlag {
 public:
  // The hold, or none while another job holds the flag.
  std::optional<LibraryJobHold> try_take() {
    bool expected = false;
    if (!busy_.compare_exchange_strong(expected, true)) return std::nullopt;
    return LibraryJobHold(&busy_);
  }
  bool busy() const { return busy_.load(); }

 private:
  std::atomic<bool> busy_{false};
};

}  // namespace quillory
