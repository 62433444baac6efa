#include "app/commands/reconcile_progress.h"

#include <atomic>

#include "core/base/overloaded.h"

namespace quillory {

ReconcileEvent reconcile_event_of(const ReconcileProgress& progress) {
  return std::visit(Overloaded{
                        [](const reconcile_events::Scanning&) { return ReconcileEvent{ReconcileEvent::Scanning{}}; },
                        [](const reconcile_events::Started& e) {
                          return ReconcileEvent{ReconcileEvent::Started{e.candidates}};
                        },
                        [](const reconcile_events::Progress& e) {
                          return ReconcileEvent{ReconcileEvent::Progress{e.processed}};
                        },
                        [](const reconcile_events::Finished& e) {
                          return ReconcileEvent{ReconcileEvent::Finished{reconcile_report_json(e.report)}};
                        },
                    },
                    progress);
}

ReconcileSink reconcile_sink_to(std::shared_ptr<shell::Channel> channel) {
  if (!channel) return {};
  auto gone = std::make_shared<std::atomic<bool>>(false);
  return [channel = std::move(channel), gone](const ReconcileProgress& progress) {
    if (gone->load()) return;
    if (!progress_send(*channel, reconcile_event_of(progress))) gone->store(true);
  };
}

}  // namespace quillory
