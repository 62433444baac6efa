#pragma once
// A reconcile run's messages written to the page's progress channel as they come. Once the page
// is gone the rest are dropped; the run goes on.
#include <memory>

#include "app/dispatch/progress_messages.h"
#include "core/reconcile/reconcile_report.h"

namespace quillory {

ReconcileEvent reconcile_event_of(const ReconcileProgress& progress);

// An empty channel gives a sink that drops everything.
ReconcileSink reconcile_sink_to(std::shared_ptr<shell::Channel> channel);

}  // namespace quillory
