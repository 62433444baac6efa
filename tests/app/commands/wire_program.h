/*
 * Puts the real command dispatcher behind a server for one test and calls it through a page
 * connection. The constructor registers the states before it starts the server, and connects the
 * page last because that needs the server's port and token. States and event target are set
 * through free functions rather than held here, so a test should keep one of these alive at a
 * time.
 */
#pragma once
// One program as the pages see it: its states registered, its server listening, the main page
// connected over its WebSocket.
#include <memory>
#include <string>
#include <vector>

#include "app/boot/boot_state.h"
#include "app/dispatch/command_call.h"
#include "app/dispatch/command_dispatch.h"
#include "app/shell/shell_server.h"
#include "core/video/proxy_builds.h"
#include "tests/app/boot/recording_windows.h"
#include "tests/app/commands/page_calls.h"

namespace quillory::testing {

class WireProgram {
 public:
  explicit WireProgram(std::shared_ptr<LibraryState> library_state)
      : state(std::move(library_state)),
        windows(std::make_shared<RecordingWindows>()),
        boot(std::make_shared<BootState>(windows, [] {})) {
    managed_states_register(ManagedStates{state, boot, nullptr, std::make_shared<VideoProxyBuilds>()});
    fixture = std::make_unique<ServerFixture>(&command_dispatch);
    shell::shell_events_attach(fixture->server.get());
    page = std::make_unique<PageCalls>(fixture->port(), fixture->main_token());
  }
  // Detaches the events first, so that none is sent to a server being torn down, and clears the
  // states last, once the server that dispatches to them is gone.
  ~WireProgram() {
    shell::shell_events_attach(nullptr);
    page.reset();
    fixture.reset();
    managed_states_register(ManagedStates{});
  }

  Json ok(const std::string& command, const Json& args = Json::object()) { return page->ok(command, args); }
  std::string error(const std::string& command, const Json& args = Json::object()) {
    return page->error(command, args);
  }
  std::string bytes(const std::string& command, const Json& args = Json::object()) {
    return page->bytes(command, args);
  }

  // windows must stay declared before boot, whose initializer uses it.
  std::shared_ptr<LibraryState> state;
  std::shared_ptr<RecordingWindows> windows;
  std::shared_ptr<BootState> boot;
  std::unique_ptr<ServerFixture> fixture;
  std::unique_ptr<PageCalls> page;
  std::vector<Json>& messages() { return page->messages; }
  std::vector<Json>& events() { return page->events; }
};

}  // namespace quillory::testing
