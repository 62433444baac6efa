#pragma once
// An import's or an adoption's messages written to the page's progress channel as they come.
#include <memory>

#include "app/shell/invoked_call.h"
#include "core/import/import_job.h"

namespace quillory {

// The page's channel keeps the order of its messages and never blocks; a page that has gone
// away misses the rest and the job goes on.
std::shared_ptr<const ImportEventSink> import_sink_to(std::shared_ptr<shell::Channel> channel);

}  // namespace quillory
