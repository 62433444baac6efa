#include "app/commands/library_work.h"

#include <memory>
#include <string>

#include "app/state/library_state.h"
#include "core/compute/task.h"
#include "core/library/library.h"

namespace quillory {

Result<std::shared_ptr<Library>, std::string> call_library(const CommandCall& call, std::string_view key) {
  Result<LibraryState*, std::string> state = call.library_state(key);
  if (!state) return make_unexpected(state.error());
  return current_library_required(**state);
}

// Temporaries stay out of the co_await expressions: GCC 12 destroys some of them twice.
asio::awaitable<CommandOutcome> library_work_run(CommandCall call, LibraryWork work) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  auto job = [open = *library, work = std::move(work)] { return work(*open); };
  TaskResult<CommandOutcome> done = co_await run_blocking(std::move(job));
  if (!done) co_return make_unexpected(done.error().text());
  co_return std::move(*done);
}

}  // namespace quillory
