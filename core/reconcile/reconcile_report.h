#pragma once
// What a reconcile run found and did, and the progress messages it sends while it runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/json_io.h"

namespace quillory {

// A file a run could not look at, hash or index, and why.
struct ReconcileFailure {
  std::string path;  // relative to the library root
  std::string reason;
  bool operator==(const ReconcileFailure&) const = default;
};

// The failures a report names with their reasons; `failed` counts them all.
inline constexpr std::size_t kReconcileFailuresNamed = 20;

struct ReconcileReport {
  std::uint64_t new_indexed = 0;      // new files the import pipeline catalogued
  std::uint64_t repointed = 0;        // live rows moved to where their content now lies
  std::uint64_t marked_missing = 0;   // rows newly marked missing
  std::uint64_t cleared_missing = 0;  // missing rows whose file is back at their path
  std::uint64_t restored = 0;         // trashed rows whose content reappeared elsewhere
  std::uint64_t unchanged = 0;        // rows whose file is as it was
  std::uint64_t failed = 0;           // files that could not be hashed or indexed, refused paths
  std::uint64_t skipped_new = 0;      // always 0; the interface reads it
  std::uint64_t removed_rows = 0;     // rows of files that other computers purged
  bool cancelled = false;             // stopped early, or the folder stopped answering
  std::vector<ReconcileFailure> failures;  // the first kReconcileFailuresNamed of `failed`
  std::optional<std::string> stop_reason;  // why it stopped early, when `cancelled`
  bool operator==(const ReconcileReport&) const = default;

  // Counts one failed file, naming it with its reason while fewer than the limit are named.
  void count_failure(std::string path, std::string reason);
};

// "the scan was cancelled"
inline constexpr std::string_view kReconcileCancelledReason = "the scan was cancelled";
// "the library folder did not answer, so the scan stopped before it marked any file missing"
inline constexpr std::string_view kReconcileFolderSilentReason =
    "the library folder did not answer, so the scan stopped before it marked any file missing";

// The ten counting members in declaration order, then "failures" (objects of "path" and
// "reason") and "stop_reason" (text, or null).
Json reconcile_report_json(const ReconcileReport& report);

namespace reconcile_events {
struct Scanning {};
struct Started {
  std::uint64_t candidates = 0;  // new files plus rows whose file is gone
};
struct Progress {
  std::uint64_t processed = 0;  // 1-based position of the new file just handled
};
struct Finished {
  ReconcileReport report;
};
}  // namespace reconcile_events

using ReconcileProgress = std::variant<reconcile_events::Scanning, reconcile_events::Started,
                                       reconcile_events::Progress, reconcile_events::Finished>;

// Receives a run's messages in order, on the run's own task; must not block. May be empty.
using ReconcileSink = std::function<void(const ReconcileProgress&)>;

}  // namespace quillory
