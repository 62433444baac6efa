/*
 * Holds one process-wide pointer to the attached server, without owning it, and passes each event
 * on to it.
 */
#include "app/shell/shell_events.h"

#include <atomic>

#include "app/shell/shell_server.h"

namespace quillory::shell {
namespace {

std::atomic<ShellServer*> g_server{nullptr};

}  // namespace

bool shell_event_emit(std::string_view event, const Json& payload) {
  // Pairs with the release store in shell_events_attach, so what was written before attaching is
  // visible here.
  ShellServer* server = g_server.load(std::memory_order_acquire);
  if (server == nullptr) return false;
  server->broadcast_event(event, payload);
  return true;
}

void shell_events_attach(ShellServer* server) { g_server.store(server, std::memory_order_release); }

}  // namespace quillory::shell
