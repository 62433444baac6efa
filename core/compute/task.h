#pragma once
// Tasks on the runtime: spawn a coroutine, join it for its value, or cancel it. Cancelling
// takes effect at the task's next wait on the runtime (sleep, channel, lock, semaphore, join,
// race, blocking job): that wait ends the task as cancelled, unwinding its frames.
// A task outlives the statement that spawned it: give its coroutine its arguments by value (a
// lambda coroutine's captures live in the lambda, not in the task).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/panic.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/compute/oneshot.h"
#include "core/compute/runtime.h"
#include "core/compute/task_executor.h"
#include "core/compute/task_failure.h"

namespace quillory {

template <class T>
using TaskResult = Result<T, TaskFailure>;

namespace detail {

template <class T>
class TaskState {
 public:
  explicit TaskState(std::shared_ptr<CancelScope> scope) : scope_(std::move(scope)) {}

  const std::shared_ptr<CancelScope>& scope() const { return scope_; }

  // The first outcome counts.
  void finish(TaskResult<T> outcome) {
    std::vector<std::shared_ptr<Waiter>> joiners;
    {
      std::lock_guard lock(mutex_);
      if (outcome_) return;
      outcome_.emplace(std::move(outcome));
      joiners.swap(joiners_);
    }
    finished_.notify_all();
    for (const auto& joiner : joiners) joiner->complete();
  }

  void on_finish(std::shared_ptr<Waiter> joiner) {
    {
      std::lock_guard lock(mutex_);
      if (!outcome_) {
        joiners_.push_back(std::move(joiner));
        return;
      }
    }
    joiner->complete();
  }

  bool is_finished() const {
    std::lock_guard lock(mutex_);
    return outcome_.has_value();
  }

  TaskResult<T> take() {
    std::lock_guard lock(mutex_);
    return take_locked();
  }

  TaskResult<T> wait_and_take() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return outcome_.has_value(); });
    return take_locked();
  }

 private:
  TaskResult<T> take_locked() {
    if (!outcome_) panic("a task's outcome is taken before it finished");
    TaskResult<T> outcome = std::move(*outcome_);
    outcome_.reset();
    return outcome;
  }

  std::shared_ptr<CancelScope> scope_;
  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::optional<TaskResult<T>> outcome_;
  std::vector<std::shared_ptr<Waiter>> joiners_;
};

// A task frame destroyed before it finished (its wait was dropped) counts as cancelled.
template <class T>
struct FinishOnDrop {
  std::shared_ptr<TaskState<T>> state;
  ~FinishOnDrop() { state->finish(make_unexpected(TaskFailure::cancelled())); }
};

template <class T>
asio::awaitable<void> run_task(asio::awaitable<T> work, std::shared_ptr<TaskState<T>> state) {
  FinishOnDrop<T> on_drop{state};
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(work);
      state->finish({});
    } else {
      state->finish(TaskResult<T>(tl::in_place, co_await std::move(work)));
    }
  } catch (...) {
    state->finish(make_unexpected(
        task_failure_from(std::current_exception(), state->scope()->cancelled())));
  }
}

}  // namespace detail

// The handle of a spawned task. Dropping the handle detaches the task: it runs to its end.
template <class T>
class Task {
 public:
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  // Asks the task to stop at its next wait; a task that already finished keeps its outcome.
  void cancel() const { state_->scope()->cancel(); }
  bool is_finished() const { return state_->is_finished(); }

  // The task's value or why it has none. Join once. Cancelling the joining task abandons the
  // join only; the joined task goes on.
  asio::awaitable<TaskResult<T>> join() {
    std::shared_ptr<detail::TaskState<T>> state = state_;
    co_await detail::wait_on(
        [&state](std::shared_ptr<detail::Waiter> waiter) { state->on_finish(std::move(waiter)); });
    co_return state->take();
  }

  // For threads outside the runtime (the shell's thread, tests): blocks until the task ends.
  TaskResult<T> wait() {
    if (runtime_on_worker_thread()) panic("a runtime worker blocks on a task");
    return state_->wait_and_take();
  }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

// Starts a coroutine as a task of its own on an executor of the caller's choice.
template <class T>
Task<T> spawn_on(const asio::any_io_executor& executor, asio::awaitable<T> work) {
  auto scope = std::make_shared<detail::CancelScope>();
  auto state = std::make_shared<detail::TaskState<T>>(scope);
  asio::co_spawn(detail::with_scope(executor, scope), detail::run_task(std::move(work), state),
                 asio::detached);
  return Task<T>(std::move(state));
}

// Starts a coroutine as a task of its own on the runtime.
template <class T>
Task<T> spawn(asio::awaitable<T> work) {
  return spawn_on(Runtime::instance().executor(), std::move(work));
}

// Runs a coroutine on the runtime and blocks the calling thread (never a worker) until it ends.
template <class T>
TaskResult<T> block_on(asio::awaitable<T> work) {
  return spawn(std::move(work)).wait();
}

// Runs fn on the blocking pool and awaits its value without holding a runtime worker. When the
// awaiting task is cancelled, fn still runs to its end and its value is dropped, so fn must own
// what it uses. An exception escaping fn is the job's panic.
template <class F, class R = std::invoke_result_t<F&>>
asio::awaitable<TaskResult<R>> run_blocking(F fn) {
  auto [sender, receiver] = oneshot_channel<TaskResult<R>>();
  Runtime::instance().blocking_pool().submit(
      [fn = std::move(fn), sender = std::move(sender)]() mutable {
        try {
          if constexpr (std::is_void_v<R>) {
            fn();
            sender.send({});
          } else {
            sender.send(TaskResult<R>(tl::in_place, fn()));
          }
        } catch (...) {
          sender.send(make_unexpected(TaskFailure::panicked(exception_message(std::current_exception()))));
        }
      });
  auto received = co_await receiver.receive();
  if (!received) co_return make_unexpected(TaskFailure::cancelled());
  co_return std::move(*received);
}

}  // namespace quillory
