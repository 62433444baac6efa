#pragma once
// The one way into Boost.Asio for the whole program: include this header before any other
// Asio or Beast header (those may follow it). Boost 1.74's awaitable.hpp uses std::exchange
// without including <utility>, so <utility> must come first.
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

// GCC 12 reports a mismatched delete for Asio coroutine frames of some result types; Asio
// allocates and frees the frame with its own pair of operators, so the report is false.
// Coroutines that meet it stand between these two lines.
#define QUILLORY_ASIO_FRAMES_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmismatched-new-delete\"")
#define QUILLORY_ASIO_FRAMES_END _Pragma("GCC diagnostic pop")

namespace quillory {

namespace asio = boost::asio;

}  // namespace quillory
