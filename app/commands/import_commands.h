#pragma once
// Importing picked files and folders into the current library, with progress on the page's
// channel.
#include <memory>

#include "app/dispatch/command_call.h"
#include "app/shell/invoked_call.h"
#include "core/import/import_job.h"

namespace quillory {

asio::awaitable<CommandOutcome> import_paths(CommandCall call);

// An import's or an adoption's messages written to the page's progress channel as they come.
//
// The page's channel keeps the order of its messages and never blocks; a page that has gone
// away misses the rest and the job goes on.
std::shared_ptr<const ImportEventSink> import_sink_to(std::shared_ptr<shell::Channel> channel);

}  // namespace quillory
