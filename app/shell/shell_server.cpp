// Asio's epoll reactor, inlined here from the acceptor's operations, trips GCC 12's
// null-dereference analysis on a thread-info pointer that Asio checks before use; the
// diagnostic state must be set before the first Asio header.
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include "app/shell/shell_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>

#include "app/shell/http_session.h"
#include "app/shell/page_socket.h"
#include "app/shell/shell_config.h"
#include "core/compute/runtime.h"
#include "core/compute/task.h"
#include "core/observability/log.h"

namespace quillory::shell {
namespace {

using asio::ip::tcp;

constexpr std::string_view kTarget = "quillory::shell";
// Out of descriptors (or memory), accept fails at once for as long as the shortage lasts.
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(100);

// Each connection goes to the next runtime worker and stays there. Setting it up there can fail
// for want of descriptors too (a worker's reactor is made at its first use).
Status<std::string> hand_over(const std::shared_ptr<ServerCore>& core, tcp::socket accepted) {
  boost::system::error_code error;
  const int descriptor = accepted.release(error);
  if (error) return make_unexpected(error.message());
  std::optional<tcp::socket> socket;
  try {
    socket.emplace(Runtime::instance().executor(), tcp::v4(), descriptor);
  } catch (const std::exception& e) {
    ::close(descriptor);  // not adopted by a socket that failed to be made
    return make_unexpected(std::string(e.what()));
  }
  socket->set_option(tcp::no_delay(true), error);
  try {
    const asio::any_io_executor executor = socket->get_executor();
    (void)spawn_on(executor, http_session(core, std::move(*socket)));
  } catch (const std::exception& e) {
    return make_unexpected(std::string(e.what()));  // the socket, or the session holding it, closed it
  }
  return {};
}

asio::awaitable<void> accept_loop(std::shared_ptr<ServerCore> core, tcp::acceptor acceptor) {
  const ConnectionGuard registered(*core, acceptor.native_handle());
  bool failing = false;
  while (!core->stopped.load()) {
    boost::system::error_code error;
    tcp::socket accepted = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
    if (core->stopped.load() || error == asio::error::operation_aborted) break;
    if (error == asio::error::connection_aborted) continue;  // a connection that failed before it was accepted
    Status<std::string> served = error ? make_unexpected(error.message()) : hand_over(core, std::move(accepted));
    if (served) {
      if (failing) log_info(kTarget, "the program's server accepts connections again");
      failing = false;
      continue;
    }
    if (!failing) {
      log_warn(kTarget, "the program's server cannot accept connections for now", {{"error", served.error()}});
      failing = true;
    }
    asio::steady_timer pause{acceptor.get_executor(), kAcceptRetryPause};
    co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
  }
}

}  // namespace

Result<std::unique_ptr<ShellServer>, std::string> ShellServer::start(ShellServerOptions options) {
  auto core = std::make_shared<ServerCore>();
  core->options = std::move(options);
  core->tokens = launch_tokens_new();
  serving_main_thread_set(core->options.main_thread);
  try {
    tcp::acceptor acceptor{Runtime::instance().executor()};
    const tcp::endpoint endpoint{asio::ip::make_address_v4("127.0.0.1"), 0};
    acceptor.open(endpoint.protocol());
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    core->port = acceptor.local_endpoint().port();
    const asio::any_io_executor executor = acceptor.get_executor();
    (void)spawn_on(executor, accept_loop(core, std::move(acceptor)));
  } catch (const std::exception& e) {
    return make_unexpected(std::string("the program's server cannot listen on 127.0.0.1: ") + e.what());
  }
  return std::unique_ptr<ShellServer>(new ShellServer(std::move(core)));
}

ShellServer::~ShellServer() {
  serving_main_thread_set(nullptr);
  core_->stop();
}

std::uint16_t ShellServer::port() const { return core_->port; }

const LaunchTokens& ShellServer::tokens() const { return core_->tokens; }

std::string ShellServer::page_url(WindowLabel window) const {
  const WindowRecord* record = find_window(window_label_text(window));
  const std::string_view path = record != nullptr ? record->url_path : std::string_view("/");
  return "http://127.0.0.1:" + std::to_string(core_->port) + std::string(path) +
         "?token=" + window_token(core_->tokens, window);
}

void ShellServer::broadcast_event(std::string_view event, const Json& payload) {
  core_->broadcast_text(WindowLabel::Main, json_write_compact(Json{{"event", event}, {"payload", payload}}));
}

std::string session_cookie_name(std::uint16_t port) { return "quillory_session_" + std::to_string(port); }

std::uint64_t ServerCore::connection_add(int descriptor) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = next_connection_++;
  connections_.emplace_back(id, descriptor);
  if (stopped.load()) ::shutdown(descriptor, SHUT_RDWR);
  return id;
}

void ServerCore::connection_remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(connections_, [id](const auto& entry) { return entry.first == id; });
}

void ServerCore::page_add(const std::shared_ptr<PageSocket>& page) {
  std::lock_guard lock(mutex_);
  std::erase_if(pages_, [](const std::weak_ptr<PageSocket>& entry) { return entry.expired(); });
  pages_.push_back(page);
}

void ServerCore::broadcast_text(WindowLabel window, const std::string& text) {
  std::vector<std::shared_ptr<PageSocket>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const std::weak_ptr<PageSocket>& entry : pages_) {
      if (std::shared_ptr<PageSocket> page = entry.lock(); page && page->window() == window) {
        targets.push_back(std::move(page));
      }
    }
  }
  for (const std::shared_ptr<PageSocket>& page : targets) page->send_text(text);
}

void ServerCore::stop() {
  std::lock_guard lock(mutex_);
  stopped.store(true);
  // shutdown(2) is safe from any thread and wakes the pending accept or read of each one.
  for (const auto& [id, descriptor] : connections_) ::shutdown(descriptor, SHUT_RDWR);
}

namespace {

std::atomic<ShellServer*> g_server{nullptr};

}  // namespace

bool shell_event_emit(std::string_view event, const Json& payload) {
  ShellServer* server = g_server.load(std::memory_order_acquire);
  if (server == nullptr) return false;
  server->broadcast_event(event, payload);
  return true;
}

void shell_events_attach(ShellServer* server) { g_server.store(server, std::memory_order_release); }

}  // namespace quillory::shell
