#pragma once
// Racing two waits: both run as branches of the calling task; the first to end gives the
// result and the other is cancelled. race returns only after both branches have ended, so a
// branch may refer to the caller's data. Cancelling the caller cancels both branches.
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>

#include "core/compute/asio.h"
#include "core/compute/task_executor.h"
#include "core/compute/runtime.h"

namespace quillory {

// A branch's value; std::monostate for a void wait.
template <class T>
using RaceValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

namespace detail {

template <class A, class B>
struct RaceState {
  using Outcome = std::variant<RaceValue<A>, RaceValue<B>>;

  std::mutex mutex;
  std::optional<Outcome> winner;
  std::exception_ptr winner_failure;
  bool decided = false;
  int ended = 0;
  std::shared_ptr<CancelScope> scopes[2];
  std::shared_ptr<Waiter> both_ended;

  // Records how one branch ended; the first one decides and cancels the other.
  template <std::size_t I, class Settle>
  void end(Settle settle) {
    std::shared_ptr<CancelScope> loser;
    std::shared_ptr<Waiter> wake;
    {
      std::lock_guard lock(mutex);
      if (!decided) {
        decided = true;
        settle();
        loser = scopes[1 - I];
      }
      if (++ended == 2) wake = std::move(both_ended);
    }
    if (loser) loser->cancel();
    if (wake) wake->complete();
  }

  void on_both_ended(std::shared_ptr<Waiter> waiter) {
    {
      std::lock_guard lock(mutex);
      if (ended < 2) {
        both_ended = std::move(waiter);
        return;
      }
    }
    waiter->complete();
  }
};

template <std::size_t I, class T, class A, class B>
asio::awaitable<void> race_branch(asio::awaitable<T> work, std::shared_ptr<RaceState<A, B>> state) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(work);
      state->template end<I>([&] { state->winner.emplace(std::in_place_index<I>); });
    } else {
      T value = co_await std::move(work);
      state->template end<I>(
          [&] { state->winner.emplace(std::in_place_index<I>, std::move(value)); });
    }
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    state->template end<I>([&] { state->winner_failure = failure; });
  }
}

}  // namespace detail

template <class A, class B>
asio::awaitable<std::variant<RaceValue<A>, RaceValue<B>>> race(asio::awaitable<A> a,
                                                               asio::awaitable<B> b) {
  const asio::any_io_executor ex = co_await asio::this_coro::executor;
  detail::CancelScope* parent = detail::scope_of(ex);
  auto state = std::make_shared<detail::RaceState<A, B>>();
  for (auto& scope : state->scopes) {
    scope = std::make_shared<detail::CancelScope>();
    if (parent != nullptr) parent->adopt(scope);
  }
  asio::co_spawn(detail::with_scope(ex, state->scopes[0]),
                 detail::race_branch<0, A, A, B>(std::move(a), state), asio::detached);
  asio::co_spawn(detail::with_scope(ex, state->scopes[1]),
                 detail::race_branch<1, B, A, B>(std::move(b), state), asio::detached);
  // Not cancellable itself: a cancellation reaches the branches, which then end promptly.
  co_await detail::wait_on(
      [&state](std::shared_ptr<detail::Waiter> waiter) { state->on_both_ended(std::move(waiter)); },
      detail::Cancellable::No);
  if (parent != nullptr) {
    for (const auto& scope : state->scopes) parent->release(scope.get());
    if (parent->cancelled()) detail::throw_cancelled();
  }
  if (state->winner_failure) std::rethrow_exception(state->winner_failure);
  co_return std::move(*state->winner);
}

// The wait's value, or none when the time ran out first (the wait is then cancelled).
template <class T>
asio::awaitable<std::optional<RaceValue<T>>> with_timeout(std::chrono::steady_clock::duration limit,
                                                          asio::awaitable<T> work) {
  auto outcome = co_await race(std::move(work), sleep_for(limit));
  if (outcome.index() == 1) co_return std::nullopt;
  co_return std::move(std::get<0>(outcome));
}

}  // namespace quillory
