#pragma once
// Handing a closure to the background pool and awaiting its value without blocking the calling
// task. When the awaiting task goes away, the job still runs to its end; its value is dropped.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/compute/compute_pools.h"
#include "core/compute/oneshot.h"
#include "core/compute/task_failure.h"
#include "core/compute/unique_function.h"

namespace quillory {

namespace detail {

template <class R>
using JobOutcome = Result<std::conditional_t<std::is_void_v<R>, std::monostate, R>, std::string>;

template <class R>
Result<R, IoError> background_result(Result<JobOutcome<R>, ChannelClosed> received) {
  if (!received) {
    return make_unexpected(IoError::with_message(
        std::errc::io_error, "a background job was dropped before it finished"));
  }
  if (!*received) {
    return make_unexpected(IoError::with_message(
        std::errc::io_error, "a background job panicked: " + received->error()));
  }
  if constexpr (std::is_void_v<R>) {
    return {};
  } else {
    return Result<R, IoError>(tl::in_place, std::move(**received));
  }
}

// Calls fn; an exception escaping it is the job's panic text.
template <class R, class F>
JobOutcome<R> job_outcome_of(F& fn) {
  try {
    if constexpr (std::is_void_v<R>) {
      fn();
      return std::monostate{};
    } else {
      return JobOutcome<R>(tl::in_place, fn());
    }
  } catch (...) {
    return make_unexpected(exception_message(std::current_exception()));
  }
}

}  // namespace detail

// Runs fn on `pool` (anything with submit(job)); an exception escaping fn is the job's panic.
template <class Pool, class F, class R = std::invoke_result_t<F&>>
asio::awaitable<Result<R, IoError>> compute_run_on(Pool& pool, F fn) {
  auto [sender, receiver] = oneshot_channel<detail::JobOutcome<R>>();
  pool.submit([fn = std::move(fn), sender = std::move(sender)]() mutable {
    sender.send(detail::job_outcome_of<R>(fn));
  });
  co_return detail::background_result<R>(co_await receiver.receive());
}

// The background pool in force now, cloned under the shared lock.
template <class F, class R = std::invoke_result_t<F&>>
asio::awaitable<Result<R, IoError>> compute_run_background(F fn) {
  std::shared_ptr<ThreadPool> pool = compute_pools_read().background();
  co_return co_await compute_run_on(*pool, std::move(fn));
}

namespace detail {

// A job queued on two pools, run by whichever takes it first.
template <class F, class R>
struct ClaimedJob {
  ClaimedJob(F work, OneshotSender<JobOutcome<R>> answer) : fn(std::move(work)), sender(std::move(answer)) {}
  bool take() { return !taken.exchange(true, std::memory_order_acq_rel); }
  bool was_taken() const { return taken.load(std::memory_order_acquire); }
  // Once, by the thread that took the job. The closure goes with the call, so that what it
  // holds (a picture, often) does not wait for the other pool's copy to be let go.
  JobOutcome<R> run() {
    F work = std::move(*fn);
    fn.reset();
    return job_outcome_of<R>(work);
  }

  std::atomic<bool> taken{false};
  std::optional<F> fn;
  OneshotSender<JobOutcome<R>> sender;
};

// Runs `action` on the runtime once `wait` has passed.
void run_after(std::chrono::steady_clock::duration wait, UniqueFunction<void()> action);

}  // namespace detail

// How long a job queued on the import pool waits for one of its threads before the
// background pool may run it instead.
inline constexpr std::chrono::milliseconds kImportPoolWait{1000};

// Background work that may spread over the import pool: queued there, and when none of its
// threads has taken it within kImportPoolWait (they are all busy), the background pool runs it
// instead. The background pool stays out of the way while the import pool keeps up: its
// thread would take the core that pool leaves to the threads the user waits for.
template <class F, class R = std::invoke_result_t<F&>>
asio::awaitable<Result<R, IoError>> compute_run_on_import_pool(F fn) {
  auto [sender, receiver] = oneshot_channel<detail::JobOutcome<R>>();
  auto claimed = std::make_shared<detail::ClaimedJob<F, R>>(std::move(fn), std::move(sender));
  std::shared_ptr<ThreadPool> imports, background;
  {
    const auto pools = compute_pools_read();
    imports = pools.import_pool();
    background = pools.background();
  }
  const auto run_claimed = [claimed] {
    if (claimed->take()) claimed->sender.send(claimed->run());
  };
  imports->submit(run_claimed);
  detail::run_after(kImportPoolWait, [claimed, background, run_claimed]() mutable {
    if (!claimed->was_taken()) background->submit(std::move(run_claimed));
  });
  co_return detail::background_result<R>(co_await receiver.receive());
}

}  // namespace quillory
