#pragma once
// Whether the library folder answers: a probe that never blocks its caller for more than its
// time limit and never piles reads up against a hung share, and the settled link state that
// decides whether the sync may write to and read from the share.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/compute/asio.h"
#include "core/compute/async_semaphore.h"
#include "core/library/device_context.h"

namespace quillory {

enum class LinkState { Online, Unanswered, Offline, Draining };

// "online", "unanswered", "offline", "draining".
std::string_view link_state_text(LinkState state);

inline constexpr std::chrono::seconds kShareProbeTimeout{5};
// Silence of this length (from the first unanswered probe) takes the link offline.
inline constexpr std::int64_t kShareOfflineAfterMs = 30'000;

// Runs `read` on a blocking thread and waits for it at most `timeout`: none when the time ran
// out (the read goes on in the background and its answer is dropped), false when it failed.
// `read` must own everything it uses.
asio::awaitable<std::optional<bool>> read_within(std::function<bool()> read,
                                                 std::chrono::steady_clock::duration timeout);

class ShareLink {
 public:
  ShareLink(std::shared_ptr<const Clock> clock, LinkState initial);

  LinkState state() const;

  // Runs `read` on a blocking thread: its answer, or false when it failed or the probe took
  // longer than `timeout`. One read runs at a time: a probe waits for an earlier one within its
  // own time limit, and once a read has timed out (it goes on in the background) every probe
  // answers false at once until that read ends. Never changes the state. `read` must own
  // everything it uses.
  asio::awaitable<bool> probe(std::function<bool()> read,
                              std::chrono::steady_clock::duration timeout = kShareProbeTimeout) const;
  // True while the read of an earlier, timed-out probe still runs.
  bool probe_in_flight() const;

  // No answer: unanswered, or offline once the silence reaches 30 000 ms (at once when already
  // offline or draining). True when the link is offline afterwards.
  bool mark_unanswered();
  // An answer: online when caught up (nothing waits to be sent) or when it never went offline;
  // else draining.
  void mark_answered(bool caught_up);

 private:
  using Marker = std::shared_ptr<const int>;

  std::shared_ptr<const Clock> clock_;

  mutable std::mutex link_mutex_;  // "share link lock"
  LinkState state_;
  std::optional<std::int64_t> first_unanswered_;

  mutable AsyncMutex probe_turn_;   // one probe reads at a time
  mutable std::mutex probe_mutex_;  // "probe lock"
  mutable Marker in_flight_;
};

}  // namespace quillory
