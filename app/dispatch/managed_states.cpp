#include "app/dispatch/managed_states.h"

#include <mutex>

namespace quillory {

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
