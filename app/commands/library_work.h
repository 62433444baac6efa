#pragma once
// The shape of most catalogue commands: one piece of work on the current library, taken once
// and kept until the work ends even if another library is installed meanwhile, run on the
// blocking pool so that statements never hold a runtime thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/dispatch/command_call.h"

namespace quillory {

struct Library;

using LibraryWork = std::function<CommandOutcome(const Library&)>;

// The current library of the library state the dispatcher hands the call under `key`; "no library
// is currently open" without one.
Result<std::shared_ptr<Library>, std::string> call_library(const CommandCall& call, std::string_view key = "state");

// "no library is currently open" without a library; the runtime's text when the job fails.
asio::awaitable<CommandOutcome> library_work_run(CommandCall call, LibraryWork work);

// A command whose work `read` builds from the call's arguments; they are read before the call is
// handed on, since a moved call has none.
template <LibraryWork (*read)(const CommandCall&)>
asio::awaitable<CommandOutcome> library_command(CommandCall call) {
  LibraryWork work = read(call);
  return library_work_run(std::move(call), std::move(work));
}

}  // namespace quillory
