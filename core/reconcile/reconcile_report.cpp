/*
 * Keeps a run's failure tally and converts its report to JSON.
 */
#include "core/reconcile/reconcile_report.h"

namespace quillory {

void ReconcileReport::count_failure(std::string path, std::string reason) {
  ++failed;
  // The count above rises even once the list is full: after 25 failures, `failed` is 25 while
  // `failures` holds the first 20, so memory and the JSON stay bounded.
  if (failures.size() < kReconcileFailuresNamed) failures.push_back(ReconcileFailure{std::move(path), std::move(reason)});
}

Json reconcile_report_json(const ReconcileReport& report) {
  Json failures = Json::array();
  for (const ReconcileFailure& failure : report.failures) {
    // Each entry is one object, so a run without failures yields an empty array, not null.
    failures.push_back(json_object({{"path", failure.path}, {"reason", failure.reason}}));
  }
  return json_object({
      {"new_indexed", report.new_indexed},
      {"repointed", report.repointed},
      {"marked_missing", report.marked_missing},
      {"cleared_missing", report.cleared_missing},
      {"restored", report.restored},
      {"unchanged", report.unchanged},
      {"failed", report.failed},
      {"skipped_new", report.skipped_new},
      {"removed_rows", report.removed_rows},
      {"cancelled", report.cancelled},
      {"failures", std::move(failures)},
      {"stop_reason", json_or_null(report.stop_reason)},
  });
}

}  // namespace quillory
