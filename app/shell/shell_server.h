#pragma once
// The shell module (app/shell): the program's server, the page's socket and its calls, the
// asset protocol, the windows, native and page dialogs and the clipboard. It uses the core
// modules and the GTK/WebKit host; commands reach it only through CallPeer and the dispatch.
//
// The program's loopback HTTP/1.1 and WebSocket server: the interface files, the page's one
// socket at /ipc, the asset protocol and the program's own schemes, all on one origin
// (http://127.0.0.1:<port>). Connections are served on the asynchronous runtime; a call is
// handed to `dispatch` on the main thread, or on the socket's own thread when `main_thread_free`
// says the command needs nothing of the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/asset_scope.h"
#include "app/shell/invoked_call.h"
#include "app/shell/launch_tokens.h"
#include "app/shell/main_thread.h"
#include "app/shell/scheme_handlers.h"
#include "core/base/json_io.h"
#include "core/base/result.h"

namespace quillory::shell {

struct ShellServerOptions {
  // Returns false for a command name it does not know; the server then answers "not found".
  std::function<bool(InvokedCall)> dispatch;
  MainThread* main_thread = nullptr;
  AssetScope* assets = &asset_scope();
  SchemeHandlers* schemes = &scheme_handlers();
  // Commands whose dispatch only hands them to the runtime: the hop to the main thread and back
  // is left out for them. Without it every call goes through the main thread.
  std::function<bool(std::string_view command)> main_thread_free = nullptr;
};


struct ServerCore;

class ShellServer {
 public:
  // Listens on 127.0.0.1 on a port the system picks; fails with the reason when it cannot.
  static Result<std::unique_ptr<ShellServer>, std::string> start(ShellServerOptions options);
  ShellServer(const ShellServer&) = delete;
  ShellServer& operator=(const ShellServer&) = delete;
  // Stops listening and closes every connection.
  ~ShellServer();

  std::uint16_t port() const;
  const LaunchTokens& tokens() const;
  // The start URL of a window's page: "http://127.0.0.1:<port>/splash?token=<its token>".
  std::string page_url(WindowLabel window) const;
  // {"event", "payload"} to the socket of every main page; the splash page listens to none.
  void broadcast_event(std::string_view event, const Json& payload);

 private:
  explicit ShellServer(std::shared_ptr<ServerCore> core) : core_(std::move(core)) {}
  std::shared_ptr<ServerCore> core_;
};

// What the server's connections share: the options, the launch secrets, the port, and the
// registries of open connections (to close them when the server stops) and of page sockets
// (to broadcast events to).
class PageSocket;

// "quillory_session_<port>": a browser keeps cookies by host alone, so two programs on other
// ports of 127.0.0.1 would otherwise replace each other's.
std::string session_cookie_name(std::uint16_t port);

struct ServerCore {
  ShellServerOptions options;
  LaunchTokens tokens;
  std::uint16_t port = 0;
  std::atomic<bool> stopped{false};

  // The socket of a connection, by descriptor, while it is served. A connection leaves the
  // registry before its socket closes, so a descriptor found here is still that connection's.
  std::uint64_t connection_add(int descriptor);
  void connection_remove(std::uint64_t id);

  void page_add(const std::shared_ptr<PageSocket>& page);
  void broadcast_text(WindowLabel window, const std::string& text);

  // Shuts every registered connection down; their sessions then end on their own.
  void stop();

 private:
  std::mutex mutex_;
  std::uint64_t next_connection_ = 1;                                // guarded by mutex_
  std::vector<std::pair<std::uint64_t, int>> connections_;           // guarded by mutex_
  std::vector<std::weak_ptr<PageSocket>> pages_;                     // guarded by mutex_
};

// Registers a connection for the lifetime of this guard; declare it after the stream so that
// it is removed before the stream closes its descriptor.
class ConnectionGuard {
 public:
  ConnectionGuard(ServerCore& core, int descriptor) : core_(core), id_(core.connection_add(descriptor)) {}
  ~ConnectionGuard() { core_.connection_remove(id_); }
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

 private:
  ServerCore& core_;
  std::uint64_t id_;
};

// Broadcast events from the program to its main pages, such as "performance-changed".

// Sends {"event", "payload"} to every main page; false when no server runs to carry it.
bool shell_event_emit(std::string_view event, const Json& payload);

// Start-up names the server that carries events, once it listens.
void shell_events_attach(ShellServer* server);

}  // namespace quillory::shell
