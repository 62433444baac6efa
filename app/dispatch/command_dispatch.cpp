#include "app/dispatch/command_dispatch.h"

#include <exception>
#include <utility>

#include "app/dispatch/arguments.h"
#include "app/dispatch/command_bindings.h"
#include "app/dispatch/command_call.h"
#include "app/dispatch/command_table.h"
#include "core/compute/task.h"
#include "core/observability/log.h"

namespace quillory {

namespace {

constexpr std::string_view kTarget = "quillory::dispatch";

// Every call is answered, also when its command failed unexpectedly.
CommandOutcome failure_outcome(const CommandSpec& spec, std::exception_ptr failure) {
  const std::string text = std::string(spec.name) + " failed: " + exception_message(failure);
  log_error(kTarget, "a command failed unexpectedly", {{"command", std::string(spec.name)}, {"error", text}});
  return make_unexpected(text);
}

void answer(shell::CallPeer& peer, CommandOutcome outcome) {
  if (!outcome) {
    peer.answer_error(Json(std::move(outcome.error())));
    return;
  }
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*outcome)) {
    peer.answer_bytes(std::move(*bytes));
  } else if (auto* written = std::get_if<WrittenJson>(&*outcome)) {
    peer.answer_json(std::move(written->text));
  } else {
    peer.answer_json(json_write_compact(std::get<Json>(*outcome)));
  }
}

// The call's arguments and states, or the answer it gets without running: an argument error,
// or that this build does not have the command.
Result<CommandCall, std::string> prepare(const CommandSpec& spec, const shell::InvokedCall& call,
                                         const CommandBinding* binding) {
  Result<Arguments, std::string> args = arguments_extract(spec, call);
  if (!args) return make_unexpected(std::move(args.error()));
  if (binding == nullptr) return make_unexpected(unavailable_text(spec.name));
  return CommandCall{&spec, std::move(*args), managed_states(), call.peer};
}

void run_sync(const CommandSpec& spec, shell::InvokedCall call) {
  const CommandBinding* binding = command_binding(spec);
  Result<CommandCall, std::string> prepared = prepare(spec, call, binding);
  if (!prepared) {
    call.peer->answer_error(Json(std::move(prepared.error())));
    return;
  }
  CommandOutcome outcome;
  try {
    outcome = binding->sync(*prepared);
  } catch (...) {
    outcome = failure_outcome(spec, std::current_exception());
  }
  answer(*call.peer, std::move(outcome));
}

asio::awaitable<void> run_async(const CommandSpec* spec, shell::InvokedCall call) {
  const CommandBinding* binding = command_binding(*spec);
  Result<CommandCall, std::string> prepared = prepare(*spec, call, binding);
  if (!prepared) {
    call.peer->answer_error(Json(std::move(prepared.error())));
    co_return;
  }
  CommandOutcome outcome;
  try {
    outcome = co_await binding->async(std::move(*prepared));
  } catch (...) {
    outcome = failure_outcome(*spec, std::current_exception());
  }
  answer(*call.peer, std::move(outcome));
}

}  // namespace

bool command_dispatch(shell::InvokedCall call) {
  const CommandSpec* spec = command_find(call.command);
  if (spec == nullptr) return false;
  if (spec->mode == Mode::Sync) {
    run_sync(*spec, std::move(call));
  } else {
    // Tasks are neither tracked nor joined: dropping the handle lets each run to its end. On the
    // worker that read the call, where its answer is written too: a call then wakes no other
    // worker on its way in or out, and each wake-up is a wait for a processor when all are busy.
    (void)spawn_on(Runtime::instance().executor_here(), run_async(spec, std::move(call)));
  }
  return true;
}

bool command_main_thread_free(std::string_view command) {
  const CommandSpec* spec = command_find(command);
  return spec != nullptr && spec->mode != Mode::Sync;
}

}  // namespace quillory
