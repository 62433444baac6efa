/*
 * Finds out whether a share answers and keeps the link state that follows from it. probe reports
 * the outcome of one read and leaves the state alone; its caller has to pass the outcome on to
 * mark_answered or mark_unanswered. The state and the marker of a timed-out read have separate
 * mutexes, and neither is held across a co_await.
 */
#include "core/library/share_link.h"

#include <algorithm>
#include <utility>

#include "core/compute/race.h"
#include "core/compute/task.h"

namespace quillory {

std::string_view link_state_text(LinkState state) {
  switch (state) {
    case LinkState::Online:
      return "online";
    case LinkState::Unanswered:
      return "unanswered";
    case LinkState::Offline:
      return "offline";
    case LinkState::Draining:
      return "draining";
  }
  return "online";
}

ShareLink::ShareLink(std::shared_ptr<const Clock> clock, LinkState initial)
    : clock_(std::move(clock)), state_(initial) {}

LinkState ShareLink::state() const {
  std::lock_guard lock(link_mutex_);
  return state_;
}

bool ShareLink::probe_in_flight() const {
  std::lock_guard lock(probe_mutex_);
  // The background read holds the other reference to the marker until it ends.
  if (in_flight_ && in_flight_.use_count() > 1) return true;
  in_flight_.reset();
  return false;
}

asio::awaitable<std::optional<bool>> read_within(std::function<bool()> read,
                                                 std::chrono::steady_clock::duration timeout) {
  auto job = run_blocking(std::move(read));
  auto answered = co_await with_timeout(timeout, std::move(job));
  if (!answered) co_return std::nullopt;
  // The outer optional tells whether the read ended in time, the inner result whether it ran
  // without failing.
  co_return answered->has_value() && **answered;
}

asio::awaitable<bool> ShareLink::probe(std::function<bool()> read,
                                       std::chrono::steady_clock::duration timeout) const {
  // Set before waiting for the turn, so both waits share one limit: of 5 s, a 2 s wait leaves 3 s
  // for the read.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto wait_turn = probe_turn_.lock();
  auto turn = co_await with_timeout(timeout, std::move(wait_turn));
  if (!turn || probe_in_flight()) co_return false;
  const auto left = std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
  auto marker = std::make_shared<const int>(0);
  // The read holds a copy of the marker until it ends, however long after the timeout.
  std::function<bool()> marked_read = [read = std::move(read), held = marker]() mutable {
    const bool answer = read();
    // Released as soon as the read ends, even if the function object lives longer.
    held.reset();
    return answer;
  };
  auto answered = co_await read_within(std::move(marked_read), left);
  if (!answered) {
    std::lock_guard lock(probe_mutex_);
    // If the read ended just after the timeout, this is the last reference and the next
    // probe_in_flight clears it.
    in_flight_ = std::move(marker);
    co_return false;
  }
  co_return *answered;
}

bool ShareLink::mark_unanswered() {
  const std::int64_t now = clock_->now();
  std::lock_guard lock(link_mutex_);
  if (!first_unanswered_) first_unanswered_ = now;
  // A clock set back counts as no time passed. With the first silence at 10 000, a call at 39 999
  // gives unanswered and one at 40 000 offline.
  const std::int64_t elapsed = now > *first_unanswered_ ? now - *first_unanswered_ : 0;
  if (state_ == LinkState::Offline || state_ == LinkState::Draining || elapsed >= kShareOfflineAfterMs) {
    state_ = LinkState::Offline;
  } else {
    state_ = LinkState::Unanswered;
  }
  return state_ == LinkState::Offline;
}

void ShareLink::mark_answered(bool caught_up) {
  std::lock_guard lock(link_mutex_);
  // The next silence is measured afresh, not from an earlier gap.
  first_unanswered_.reset();
  if (caught_up || state_ == LinkState::Online || state_ == LinkState::Unanswered) {
    state_ = LinkState::Online;
  } else {
    // From offline the link stays draining until a call reports that it has caught up.
    state_ = LinkState::Draining;
  }
}

}  // namespace quillory
