#include "core/reconcile/reconcile_report.h"

namespace quillory {

Json reconcile_report_json(const ReconcileReport& report) {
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
  });
}

}  // namespace quillory
