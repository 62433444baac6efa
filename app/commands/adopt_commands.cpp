#include "app/commands/adopt_commands.h"

#include "app/commands/import_commands.h"
#include "app/opening/library_adopt.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_adopt(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("libraryState");
  if (!state) co_return make_unexpected(state.error());
  Result<AdoptMode, std::string> mode = call.args.member<AdoptMode>("mode", kAdoptModeNames);
  if (!mode) co_return make_unexpected(mode.error());
  AdoptRequest request{std::filesystem::path(call.args.text("path")), *mode,
                       static_cast<std::int32_t>(call.args.signed_integer("importerOffsetMinutes")),
                       import_sink_to(call.args.channel("onEvent"))};
  // The state is registered for the whole process; the handle keeps it for the task.
  std::shared_ptr<LibraryState> keep = call.states.library;
  Result<LibraryStatus, std::string> status = co_await adopt_run(*keep, std::move(request));
  if (!status) co_return make_unexpected(std::move(status.error()));
  asset_scope_allow_library(*status);
  co_return Json(library_status_json(*status));
}

}  // namespace quillory
