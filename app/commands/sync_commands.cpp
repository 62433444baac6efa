#include "app/commands/sync_commands.h"

#include <memory>

#include "app/state/library_state.h"
#include "core/compute/task.h"
#include "core/library/library.h"
#include "core/sync_runtime/share_status.h"

namespace quillory {

namespace {

Result<std::shared_ptr<Library>, std::string> library_of(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("libraryState");
  if (!state) return make_unexpected(state.error());
  return current_library_required(**state);
}

}  // namespace

QUILLORY_ASIO_FRAMES_BEGIN

asio::awaitable<CommandOutcome> library_sync_status(CommandCall call) {
  auto library = library_of(call);
  if (!library) co_return make_unexpected(library.error());
  // Temporaries stay out of the co_await expression: GCC 12 destroys some of them twice.
  auto job = [open = *library] { return share_status_read(*open); };
  auto read = co_await run_blocking(std::move(job));
  if (!read) co_return make_unexpected(read.error().text());
  if (!*read) co_return make_unexpected(read->error().message());
  co_return share_status_json(**read);
}

QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
