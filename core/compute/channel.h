#pragma once
// A bounded multi-producer, single-consumer channel between tasks of the runtime and plain
// threads. Tasks wait for room or for a value without holding a thread; threads outside the
// runtime use the blocking forms. The channel closes for the receiver once every sender is gone
// and it is drained, and for the senders once the receiver is gone.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "core/compute/asio.h"
#include "core/compute/task_executor.h"
#include "core/compute/waiter.h"

namespace quillory {

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t room) : capacity(room) {}

  std::mutex mutex;
  std::condition_variable changed;  // for the blocking forms
  std::deque<T> items;
  std::size_t capacity;
  std::size_t senders = 1;
  bool receiver_gone = false;
  std::shared_ptr<Waiter> receiver_waiting;
  std::deque<std::shared_ptr<Waiter>> senders_waiting;

  // Both with the lock held; the waiters are completed after it is released.
  std::shared_ptr<Waiter> take_receiver() { return std::move(receiver_waiting); }
  std::deque<std::shared_ptr<Waiter>> take_senders() { return std::exchange(senders_waiting, {}); }
};

template <class T>
void wake_all(std::shared_ptr<Waiter> receiver, std::deque<std::shared_ptr<Waiter>> senders) {
  if (receiver) receiver->complete();
  for (const auto& sender : senders) sender->complete();
}

}  // namespace detail

template <class T>
class ChannelSender {
 public:
  explicit ChannelSender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  ChannelSender(const ChannelSender& other) : state_(other.state_) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  ChannelSender(ChannelSender&& other) noexcept : state_(std::move(other.state_)) {}
  ChannelSender& operator=(ChannelSender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~ChannelSender() { leave(); }

  // Puts the value in when there is room; false when full or when the receiver is gone.
  bool try_send(T value) const {
    std::unique_lock lock(state_->mutex);
    if (state_->receiver_gone || state_->items.size() >= state_->capacity) return false;
    state_->items.push_back(std::move(value));
    push_wake(lock);
    return true;
  }

  // Waits for room on the runtime; false when the receiver is gone (the value is dropped).
  asio::awaitable<bool> send(T value) const {
    std::shared_ptr<detail::ChannelState<T>> state = state_;
    for (;;) {
      {
        std::unique_lock lock(state->mutex);
        if (state->receiver_gone) co_return false;
        if (state->items.size() < state->capacity) {
          state->items.push_back(std::move(value));
          push_wake(lock);
          co_return true;
        }
      }
      co_await detail::wait_on([&state](std::shared_ptr<detail::Waiter> waiter) {
        std::unique_lock lock(state->mutex);
        if (state->receiver_gone || state->items.size() < state->capacity) {
          lock.unlock();
          waiter->complete();
          return;
        }
        state->senders_waiting.push_back(std::move(waiter));
      });
    }
  }

  // For threads outside the runtime: blocks while the channel is full; false when the receiver
  // is gone.
  bool send_blocking(T value) const {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->receiver_gone || state_->items.size() < state_->capacity; });
    if (state_->receiver_gone) return false;
    state_->items.push_back(std::move(value));
    push_wake(lock);
    return true;
  }

  bool receiver_alive() const {
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_gone;
  }

 private:
  void push_wake(std::unique_lock<std::mutex>& lock) const {
    std::shared_ptr<detail::Waiter> receiver = state_->take_receiver();
    lock.unlock();
    state_->changed.notify_all();
    if (receiver) receiver->complete();
  }

  void leave() {
    if (!state_) return;
    std::shared_ptr<detail::ChannelState<T>> state = std::move(state_);
    std::shared_ptr<detail::Waiter> receiver;
    {
      std::lock_guard lock(state->mutex);
      if (--state->senders == 0) receiver = state->take_receiver();
    }
    state->changed.notify_all();
    if (receiver) receiver->complete();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

enum class ReceiveTimedOut { TimedOut };

template <class T>
class ChannelReceiver {
 public:
  explicit ChannelReceiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  ChannelReceiver(ChannelReceiver&& other) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
    if (this != &other) {
      leave();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~ChannelReceiver() { leave(); }

  // The next value; none once every sender is gone and nothing is left.
  asio::awaitable<std::optional<T>> receive() {
    for (;;) {
      if (std::optional<T> value = try_receive()) co_return value;
      if (closed()) co_return std::nullopt;
      co_await ready();
    }
  }

  // Waits until a value waits or the channel is closed, taking nothing: a wait that loses a
  // race leaves the value for the next receive.
  asio::awaitable<void> ready() {
    std::shared_ptr<detail::ChannelState<T>> state = state_;
    co_await detail::wait_on([&state](std::shared_ptr<detail::Waiter> waiter) {
      std::unique_lock lock(state->mutex);
      if (!state->items.empty() || state->senders == 0) {
        lock.unlock();
        waiter->complete();
        return;
      }
      state->receiver_waiting = std::move(waiter);
    });
  }

  // Every sender is gone and nothing is left.
  bool closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->items.empty() && state_->senders == 0;
  }

  // A value already waiting, without waiting for one.
  std::optional<T> try_receive() {
    std::unique_lock lock(state_->mutex);
    if (state_->items.empty()) return std::nullopt;
    T value = std::move(state_->items.front());
    state_->items.pop_front();
    std::deque<std::shared_ptr<detail::Waiter>> senders = state_->take_senders();
    lock.unlock();
    state_->changed.notify_all();
    detail::wake_all<T>(nullptr, std::move(senders));
    return value;
  }

  // For threads outside the runtime: a value, TimedOut when `limit` passed first, or none once
  // the channel is closed and empty.
  std::optional<std::variant<T, ReceiveTimedOut>> receive_blocking_for(std::chrono::steady_clock::duration limit) {
    {
      std::unique_lock lock(state_->mutex);
      const bool ready = state_->changed.wait_for(lock, limit,
                                                  [&] { return !state_->items.empty() || state_->senders == 0; });
      if (!ready) return std::variant<T, ReceiveTimedOut>(ReceiveTimedOut::TimedOut);
      if (state_->items.empty()) return std::nullopt;
    }
    std::optional<T> value = try_receive();
    if (!value) return std::variant<T, ReceiveTimedOut>(ReceiveTimedOut::TimedOut);
    return std::variant<T, ReceiveTimedOut>(std::move(*value));
  }

 private:
  void leave() {
    if (!state_) return;
    std::shared_ptr<detail::ChannelState<T>> state = std::move(state_);
    std::deque<std::shared_ptr<detail::Waiter>> senders;
    {
      std::lock_guard lock(state->mutex);
      state->receiver_gone = true;
      state->items.clear();
      senders = state->take_senders();
    }
    state->changed.notify_all();
    detail::wake_all<T>(nullptr, std::move(senders));
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> bounded_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace quillory
