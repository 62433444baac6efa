#pragma once
// A one-shot channel: one value, from one sender to one receiver. The receiver awaits it
// without blocking a thread; a sender that goes away without sending closes the channel.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/compute/task_executor.h"

namespace quillory {

struct ChannelClosed {
  std::string text() const { return "receiving on a closed channel"; }
};

namespace detail {
template <class T>
struct OneshotState {
  std::mutex mutex;
  std::optional<T> value;
  bool sender_gone = false;
  bool receiver_gone = false;
  std::shared_ptr<Waiter> waiter;

  // Wakes the receiver; called once the value is in or the sender has gone.
  void wake(std::unique_lock<std::mutex>& lock) {
    std::shared_ptr<Waiter> w = std::move(waiter);
    lock.unlock();
    if (w) w->complete();
  }
};
}  // namespace detail

template <class T>
class OneshotSender {
 public:
  explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}
  OneshotSender(OneshotSender&& other) noexcept = default;
  OneshotSender& operator=(OneshotSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OneshotSender() { close(); }

  // Hands the value over; false when the receiver is gone (the value is then dropped).
  bool send(T value) {
    auto state = std::move(state_);
    std::unique_lock lock(state->mutex);
    if (state->receiver_gone) return false;
    state->value.emplace(std::move(value));
    state->wake(lock);
    return true;
  }

 private:
  void close() {
    if (!state_) return;
    auto state = std::move(state_);
    std::unique_lock lock(state->mutex);
    state->sender_gone = true;
    state->wake(lock);
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
class OneshotReceiver {
 public:
  explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state)
      : state_(std::move(state)) {}
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
    if (this != &other) {
      leave();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OneshotReceiver() { leave(); }

  // The value, or ChannelClosed when the sender went away without sending. Receive once.
  asio::awaitable<Result<T, ChannelClosed>> receive() {
    std::shared_ptr<detail::OneshotState<T>> state = state_;
    co_await detail::wait_on([&state](std::shared_ptr<detail::Waiter> waiter) {
      std::unique_lock lock(state->mutex);
      if (state->value || state->sender_gone) {
        lock.unlock();
        waiter->complete();
        return;
      }
      state->waiter = std::move(waiter);
    });
    std::optional<T> value;
    {
      std::lock_guard lock(state->mutex);
      value.swap(state->value);
    }
    if (!value) co_return make_unexpected(ChannelClosed{});
    co_return Result<T, ChannelClosed>(tl::in_place, std::move(*value));
  }

 private:
  void leave() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot_channel() {
  auto state = std::make_shared<detail::OneshotState<T>>();
  return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace quillory
