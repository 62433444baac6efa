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

// The one rule for coroutines under GCC 12, which builds the program: it destroys some
// temporaries made inside a co_await expression twice or too early, silently. So none of these
// stands inside a co_await; it is named first and the name is moved into the call or awaited:
// - a closure that captures by copy (`co_await run_blocking([x] { ... })`; a path captured so
//   was freed twice), which scripts/coroutine_rules.py finds,
// - a braced temporary (`co_await f(Request{...})`),
// - a conditional of two awaitables (`co_await (c ? f() : g())`),
// - an initializer list (`co_await f({a, b})`, which GCC 12 also refuses to compile),
// - any co_await in the condition of an if or a loop (GCC 12 flows off the coroutine's end);
//   scripts/coroutine_rules.py finds it, and a test runs it over the whole tree.
// Plain calls, moved locals and temporaries bound to a const reference are safe inside.

namespace quillory {

namespace asio = boost::asio;

}  // namespace quillory
