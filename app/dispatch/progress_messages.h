#pragma once
// The progress messages of scans, imports, reconciles and downloads, as the page reads them:
// one JSON object each, "type" first, then the members in a fixed order, none optional.
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "app/shell/invoked_call.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/import/import_event.h"
#include "mlrt/model_download.h"

namespace quillory {

// The text scan and the tag scan.
struct ScanEvent {
  struct Started {
    std::uint32_t total;
  };
  struct Progress {
    std::uint32_t done;
    std::uint32_t total;
  };
  struct Finished {
    std::uint32_t scanned;
    bool cancelled;
  };
  struct Failed {
    std::string message;
  };
  std::variant<Started, Progress, Finished, Failed> value;
};

// A folder reconcile.
struct ReconcileEvent {
  struct Scanning {};
  struct Started {
    std::uint64_t candidates;
  };
  struct Progress {
    std::uint64_t processed;
  };
  struct Finished {
    Json report;  // the run's ReconcileReport as its own writer gives it
  };
  std::variant<Scanning, Started, Progress, Finished> value;
};

// "network", "checksum", "disk", "cancelled".
std::string_view download_failure_code_text(DownloadFailureCode code);

Json scan_event_json(const ScanEvent& event);
// An import or the adoption of a folder; paths are already text.
Json import_event_json(const ImportEvent& event);
Json reconcile_event_json(const ReconcileEvent& event);
Json download_event_json(const DownloadEvent& event);

// Writes the message and hands it to the channel; an error when it cannot be written or the
// page is gone (nothing reached the page then). Neither retries nor logs.
Status<std::string> progress_send(shell::Channel& channel, const ScanEvent& event);
Status<std::string> progress_send(shell::Channel& channel, const ImportEvent& event);
Status<std::string> progress_send(shell::Channel& channel, const ReconcileEvent& event);
Status<std::string> progress_send(shell::Channel& channel, const DownloadEvent& event);

}  // namespace quillory
