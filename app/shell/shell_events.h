#pragma once
// Broadcast events from the program to its main pages, such as "performance-changed".
#include <string_view>

#include "core/base/json_io.h"

namespace quillory::shell {

class ShellServer;

// Sends {"event", "payload"} to every main page; false when no server runs to carry it.
bool shell_event_emit(std::string_view event, const Json& payload);

// Start-up names the server that carries events, once it listens.
void shell_events_attach(ShellServer* server);

}  // namespace quillory::shell
