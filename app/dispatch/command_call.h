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
#include "app/dispatch/command_spec.h"
#include "app/dispatch/managed_states.h"
#include "app/shell/invoked_call.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/compute/asio.h"

namespace quillory {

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
