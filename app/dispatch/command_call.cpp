/*
 * Keeps one process-wide set of shared states behind a mutex and hands out copies, whose shared
 * pointers keep the states alive even if the set is replaced later.
 */
#include "app/dispatch/command_call.h"

#include <mutex>

namespace quillory {

Result<LibraryState*, std::string> CommandCall::library_state(std::string_view key) const {
  if (!states.library) {
    return make_unexpected("command `" + std::string(spec->name) + "` needs the state `" + std::string(key) +
                           "`, which is not registered");
  }
  // Borrowed: the pointer is good while this call's `states` or another owner holds the library.
  return states.library.get();
}

namespace {

struct Registry {
  std::mutex mutex;
  ManagedStates states;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void managed_states_register(ManagedStates states) {
  Registry& r = registry();
  std::lock_guard guard(r.mutex);
  r.states = std::move(states);
}

ManagedStates managed_states() {
  Registry& r = registry();
  std::lock_guard guard(r.mutex);
  return r.states;
}

}  // namespace quillory
