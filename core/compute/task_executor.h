#pragma once
// The executor of a task spawned on the runtime: the runtime's executor together with the
// task's cancel scope, so that every wait inside the task, however deeply nested, finds the
// scope through `co_await asio::this_coro::executor`. Asio 1.74 has no per-operation
// cancellation; the runtime's own waits (wait_on) provide it.
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "core/compute/asio.h"
#include "core/compute/waiter.h"

namespace quillory::detail {

class TaskExecutor {
 public:
  TaskExecutor(asio::any_io_executor inner, std::shared_ptr<CancelScope> scope) noexcept
      : inner_(std::move(inner)), scope_(std::move(scope)) {}

  template <class F>
  void execute(F&& f) const {
    inner_.execute(std::forward<F>(f));
  }

  template <class Property>
  auto query(const Property& p) const noexcept
      -> decltype(asio::query(std::declval<const asio::any_io_executor&>(), p)) {
    return asio::query(inner_, p);
  }

  template <class Property,
            class = std::enable_if_t<asio::can_require<const asio::any_io_executor&, Property>::value>>
  TaskExecutor require(const Property& p) const {
    return TaskExecutor(asio::require(inner_, p), scope_);
  }

  template <class Property,
            class = std::enable_if_t<asio::can_prefer<const asio::any_io_executor&, Property>::value>>
  TaskExecutor prefer(const Property& p) const {
    return TaskExecutor(asio::prefer(inner_, p), scope_);
  }

  friend bool operator==(const TaskExecutor& a, const TaskExecutor& b) noexcept {
    return a.inner_ == b.inner_ && a.scope_ == b.scope_;
  }
  friend bool operator!=(const TaskExecutor& a, const TaskExecutor& b) noexcept { return !(a == b); }

  const asio::any_io_executor& inner() const noexcept { return inner_; }
  const std::shared_ptr<CancelScope>& scope() const noexcept { return scope_; }

 private:
  asio::any_io_executor inner_;
  std::shared_ptr<CancelScope> scope_;
};

inline const TaskExecutor* task_executor_of(const asio::any_io_executor& ex) {
  if (!ex || ex.target_type() != typeid(TaskExecutor)) return nullptr;
  return ex.target<TaskExecutor>();
}

// The cancel scope of the task that runs on `ex`; null outside the runtime's tasks.
inline CancelScope* scope_of(const asio::any_io_executor& ex) {
  const TaskExecutor* task = task_executor_of(ex);
  return task != nullptr ? task->scope().get() : nullptr;
}

// The same executor under another task's scope.
inline asio::any_io_executor with_scope(const asio::any_io_executor& ex,
                                        std::shared_ptr<CancelScope> scope) {
  const TaskExecutor* task = task_executor_of(ex);
  return TaskExecutor(task != nullptr ? task->inner() : ex, std::move(scope));
}

[[noreturn]] void throw_cancelled();

enum class Cancellable { Yes, No };

// Suspends the calling coroutine until its waiter completes; `start` hands the waiter to the
// primitive, which completes it when ready (possibly at once). When the task is cancelled the
// wait ends with boost::system::system_error(operation_aborted).
template <class Start>
asio::awaitable<void> wait_on(Start start, Cancellable cancellable = Cancellable::Yes) {
  const asio::any_io_executor ex = co_await asio::this_coro::executor;
  CancelScope* scope = cancellable == Cancellable::Yes ? scope_of(ex) : nullptr;
  struct LeaveWait {
    CancelScope* scope;
    ~LeaveWait() {
      if (scope != nullptr) scope->leave_wait();
    }
  } leave{scope};
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(boost::system::error_code)>(
      [&](auto handler) {
        // Only the primitive keeps the waiter: one that it drops unfinished takes the
        // suspended frames with it instead of leaking them.
        auto waiter = std::make_shared<Waiter>();
        waiter->arm([handler = std::move(handler)](boost::system::error_code ec) mutable {
          auto resume_on = asio::get_associated_executor(handler);
          asio::post(resume_on, [handler = std::move(handler), ec]() mutable { handler(ec); });
        });
        if (scope != nullptr && !scope->enter_wait(waiter)) {
          waiter->complete(asio::error::operation_aborted);
          return;
        }
        start(std::move(waiter));
      },
      asio::use_awaitable);
}

}  // namespace quillory::detail
