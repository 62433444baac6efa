#pragma once
// What the server's connections share: the options, the launch secrets, the port, and the
// registries of open connections (to close them when the server stops) and of page sockets
// (to broadcast events to).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/launch_tokens.h"
#include "app/shell/shell_server.h"

namespace quillory::shell {

class PageSocket;

inline constexpr std::string_view kSessionCookie = "quillory_session";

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

}  // namespace quillory::shell
