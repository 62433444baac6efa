/*
 * Reads and writes single library settings by key, with JSON values. Reading answers directly,
 * while writing is packed as work for library_work_run.
 */
#include "app/commands/library_settings_commands.h"

#include "app/commands/library_work.h"
#include "core/library/library.h"
#include "core/library/library_settings.h"
#include "core/oplog/oplog.h"

namespace quillory {

CommandOutcome library_settings_get(const CommandCall& call) {
  auto library = call_library(call);
  if (!library) return make_unexpected(library.error());
  std::optional<Json> value = library_setting_get(**library, call.args.text("key"));
  // A key without a value answers null, not an error.
  return value ? std::move(*value) : Json(nullptr);
}

asio::awaitable<CommandOutcome> library_settings_set(CommandCall call) {
  // The work holds its own key and value, read here because the call is moved away below.
  LibraryWork work = [key = call.args.text("key"), value = call.args.json("value")](
                         const Library& library) -> CommandOutcome {
    auto stored = library_setting_set(library.pool, *library.library_settings, journal_clock(library), key, value);
    if (!stored) return make_unexpected(stored.error().message());
    return Json(nullptr);
  };
  return library_work_run(std::move(call), std::move(work));
}

}  // namespace quillory
