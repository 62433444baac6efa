#include "app/commands/library_settings_commands.h"

#include "app/state/library_state.h"
#include "core/library/library.h"
#include "core/library/library_settings.h"

namespace quillory {

CommandOutcome library_settings_get(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  auto library = current_library_required(**state);
  if (!library) return make_unexpected(library.error());
  std::optional<Json> value = library_setting_get(**library, call.args.text("key"));
  return value ? std::move(*value) : Json(nullptr);
}

}  // namespace quillory
