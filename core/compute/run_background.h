#pragma once
// Handing a closure to the background pool and awaiting its value without blocking the calling
// task. When the awaiting task goes away, the job still runs to its end; its value is dropped.
#include <memory>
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

}  // namespace detail

// Runs fn on `pool` (anything with submit(job)); an exception escaping fn is the job's panic.
template <class Pool, class F, class R = std::invoke_result_t<F&>>
asio::awaitable<Result<R, IoError>> compute_run_on(Pool& pool, F fn) {
  auto [sender, receiver] = oneshot_channel<detail::JobOutcome<R>>();
  pool.submit([fn = std::move(fn), sender = std::move(sender)]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        sender.send(std::monostate{});
      } else {
        sender.send(detail::JobOutcome<R>(tl::in_place, fn()));
      }
    } catch (...) {
      sender.send(make_unexpected(exception_message(std::current_exception())));
    }
  });
  co_return detail::background_result<R>(co_await receiver.receive());
}

// The background pool in force now, cloned under the shared lock.
template <class F, class R = std::invoke_result_t<F&>>
asio::awaitable<Result<R, IoError>> compute_run_background(F fn) {
  std::shared_ptr<ThreadPool> pool = compute_pools_read().background();
  co_return co_await compute_run_on(*pool, std::move(fn));
}

// Background work that may spread over the idle cores: on a thread of the idle-core pool when
// one is free, else on the background pool, whose threads go on while the foreground takes
// every core.
template <class F, class R = std::invoke_result_t<F&>>
asio::awaitable<Result<R, IoError>> compute_run_idle_first(F fn) {
  std::shared_ptr<ThreadPool> pool;
  {
    const auto pools = compute_pools_read();
    pool = pools.idle()->has_free_thread() ? pools.idle() : pools.background();
  }
  co_return co_await compute_run_on(*pool, std::move(fn));
}

}  // namespace quillory
