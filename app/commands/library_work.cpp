#include "app/commands/library_work.h"

#include <memory>
#include <string>

#include "app/state/library_state.h"
#include "core/compute/task.h"
#include "core/library/library.h"

namespace quillory {

// Temporaries stay out of the co_await expressions: GCC 12 destroys some of them twice.
QUILLORY_ASIO_FRAMES_BEGIN
asio::awaitable<CommandOutcome> library_work_run(CommandCall call, LibraryWork work) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  Result<std::shared_ptr<Library>, std::string> library = current_library_required(**state);
  if (!library) co_return make_unexpected(library.error());
  auto job = [open = *library, work = std::move(work)] { return work(*open); };
  TaskResult<CommandOutcome> done = co_await run_blocking(std::move(job));
  if (!done) co_return make_unexpected(done.error().text());
  co_return std::move(*done);
}
QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
