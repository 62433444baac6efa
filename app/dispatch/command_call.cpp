#include "app/dispatch/command_call.h"

namespace quillory {

Result<LibraryState*, std::string> CommandCall::library_state(std::string_view key) const {
  if (!states.library) {
    return make_unexpected("command `" + std::string(spec->name) + "` needs the state `" + std::string(key) +
                           "`, which is not registered");
  }
  return states.library.get();
}

}  // namespace quillory
