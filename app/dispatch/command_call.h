#pragma once
// What a command handler receives and returns. Handlers are thin: they read their arguments,
// take their states, call one module and turn its error into text.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/dispatch/arguments.h"
#include "app/dispatch/command_table.h"
#include "app/shell/invoked_call.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/compute/asio.h"

namespace quillory {

// The shared states that commands receive, registered once when the shell is built and handed
// to every call that declares them.
class LibraryState;
class BootState;
class MapState;
class VideoProxyBuilds;

struct ManagedStates {
  std::shared_ptr<LibraryState> library;
  std::shared_ptr<BootState> boot;
  std::shared_ptr<MapState> map;
  std::shared_ptr<VideoProxyBuilds> builds;
};

// Replaces the registered states; the shell calls it once before it serves calls.
void managed_states_register(ManagedStates states);
ManagedStates managed_states();

// Compact JSON text a command wrote itself, answered as it stands: the large answers skip
// building a tree only to write it out.
struct WrittenJson {
  std::string text;
};

// A success is a JSON value (answered as compact JSON text, null included), JSON text already
// written, or raw bytes.
using CommandAnswer = std::variant<Json, WrittenJson, std::vector<std::uint8_t>>;
// A failure is the error's display text; for a coded error, the compact JSON text of its object.
using CommandOutcome = Result<CommandAnswer, std::string>;

struct CommandCall {
  const CommandSpec* spec;
  Arguments args;
  ManagedStates states;
  std::shared_ptr<shell::CallPeer> peer;  // the calling window

  // The LibraryState the command declares under `key`; an error naming the key and the
  // command when none is registered.
  Result<LibraryState*, std::string> library_state(std::string_view key) const;
};

using SyncHandler = CommandOutcome (*)(const CommandCall& call);
using AsyncHandler = asio::awaitable<CommandOutcome> (*)(CommandCall call);

}  // namespace quillory
