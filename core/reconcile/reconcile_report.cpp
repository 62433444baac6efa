#include "core/reconcile/reconcile_report.h"

namespace quillory {

Json reconcile_report_json(const ReconcileReport& report) {
  Json json = Json::object();
  json["new_indexed"] = report.new_indexed;
  json["repointed"] = report.repointed;
  json["marked_missing"] = report.marked_missing;
  json["cleared_missing"] = report.cleared_missing;
  json["restored"] = report.restored;
  json["unchanged"] = report.unchanged;
  json["failed"] = report.failed;
  json["skipped_new"] = report.skipped_new;
  json["removed_rows"] = report.removed_rows;
  json["cancelled"] = report.cancelled;
  return json;
}

}  // namespace quillory
