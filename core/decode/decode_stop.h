#pragma once
// Whether the picture a decode makes is still wanted. A long decode asks between its rows, tiles
// and bands and gives up at once when it is not, so that a cancelled import or a rendition whose
// page went away lets its processors go instead of finishing the picture. What a decode that gave
// up returns is garbage or a failure: its caller asks again afterwards and drops it.
//
// The flag is the calling thread's, for the decodes it runs while a scope lives; the decode's
// parallel passes carry it to the threads that help.
#include <atomic>
#include <string_view>

namespace quillory {

// What a decode that gave up says, where it says anything.
inline constexpr std::string_view kDecodeStoppedText = "the picture is no longer wanted";

namespace detail {
inline thread_local const std::atomic<bool>* decode_stop_flag_ = nullptr;
}

// The flag in force on this thread: none outside any scope.
inline const std::atomic<bool>* decode_stop_flag() { return detail::decode_stop_flag_; }

inline bool decode_stop_requested() {
  const std::atomic<bool>* flag = detail::decode_stop_flag_;
  return flag != nullptr && flag->load(std::memory_order_relaxed);
}

// While it lives, the decodes of this thread stop once *flag is true (none: never). The flag
// must outlive the scope.
class DecodeStopScope {
 public:
  explicit DecodeStopScope(const std::atomic<bool>* flag) : outer_(detail::decode_stop_flag_) {
    detail::decode_stop_flag_ = flag;
  }
  ~DecodeStopScope() { detail::decode_stop_flag_ = outer_; }
  DecodeStopScope(const DecodeStopScope&) = delete;
  DecodeStopScope& operator=(const DecodeStopScope&) = delete;

 private:
  const std::atomic<bool>* outer_;
};

}  // namespace quillory
