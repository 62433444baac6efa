#pragma once
// The program's loopback HTTP/1.1 and WebSocket server: the interface files, the page's one
// socket at /ipc, the asset protocol and the program's own schemes, all on one origin
// (http://127.0.0.1:<port>). Connections are served on the asynchronous runtime; a call is
// handed to `dispatch` on the main thread, or on the socket's own thread when `main_thread_free`
// says the command needs nothing of the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

}  // namespace quillory::shell
