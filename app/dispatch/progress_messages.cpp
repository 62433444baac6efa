#include "app/dispatch/progress_messages.h"

#include "core/base/overloaded.h"

namespace quillory {

namespace {

Json tagged(std::string_view type) {
  Json message = Json::object();
  message["type"] = type;
  return message;
}

Status<std::string> send(shell::Channel& channel, const Json& message) {
  if (!channel.send(message)) return make_unexpected(std::string("the progress channel is closed"));
  return {};
}

}  // namespace

std::string_view download_failure_code_text(DownloadFailureCode code) {
  switch (code) {
    case DownloadFailureCode::Network:
      return "network";
    case DownloadFailureCode::Checksum:
      return "checksum";
    case DownloadFailureCode::Disk:
      return "disk";
    case DownloadFailureCode::Cancelled:
      return "cancelled";
  }
  return "network";
}

Json scan_event_json(const ScanEvent& event) {
  return std::visit(Overloaded{
                        [](const ScanEvent::Started& e) {
                          Json m = tagged("started");
                          m["total"] = e.total;
                          return m;
                        },
                        [](const ScanEvent::Progress& e) {
                          Json m = tagged("progress");
                          m["done"] = e.done;
                          m["total"] = e.total;
                          return m;
                        },
                        [](const ScanEvent::Finished& e) {
                          Json m = tagged("finished");
                          m["scanned"] = e.scanned;
                          m["cancelled"] = e.cancelled;
                          return m;
                        },
                        [](const ScanEvent::Failed& e) {
                          Json m = tagged("failed");
                          m["message"] = e.message;
                          return m;
                        },
                    },
                    event.value);
}

Json import_stats_json(const ImportStats& stats) {
  Json m = Json::object();
  m["total_files"] = stats.total_files;
  m["imported_photos"] = stats.imported_photos;
  m["imported_videos"] = stats.imported_videos;
  m["restored"] = stats.restored;
  m["skipped"] = stats.skipped;
  m["failed"] = stats.failed;
  m["not_media"] = stats.not_media;
  m["cancelled"] = stats.cancelled;
  return m;
}

Json import_event_json(const ImportEvent& event) {
  using namespace import_events;
  return std::visit(Overloaded{
                        [](const Scanning&) { return tagged("scanning"); },
                        [](const Started& e) {
                          Json m = tagged("started");
                          m["total_files"] = e.total_files;
                          return m;
                        },
                        [](const FileStarted& e) {
                          Json m = tagged("file_started");
                          m["path"] = e.path;
                          return m;
                        },
                        [](const FileImported& e) {
                          Json m = tagged("file_imported");
                          m["asset_id"] = e.asset_id;
                          m["path"] = e.path;
                          m["asset_kind"] = e.asset_kind;
                          return m;
                        },
                        [](const FileRestored& e) {
                          Json m = tagged("file_restored");
                          m["asset_id"] = e.asset_id;
                          m["path"] = e.path;
                          return m;
                        },
                        [](const FileSkipped& e) {
                          Json m = tagged("file_skipped");
                          m["path"] = e.path;
                          m["existing_asset_id"] = e.existing_asset_id;
                          return m;
                        },
                        [](const FileFailed& e) {
                          Json m = tagged("file_failed");
                          m["path"] = e.path;
                          m["error"] = e.error;
                          return m;
                        },
                        [](const FileNotMedia& e) {
                          Json m = tagged("file_not_media");
                          m["path"] = e.path;
                          return m;
                        },
                        [](const Finished& e) {
                          Json m = tagged("finished");
                          m["stats"] = import_stats_json(e.stats);
                          return m;
                        },
                    },
                    event);
}

Json reconcile_event_json(const ReconcileEvent& event) {
  return std::visit(Overloaded{
                        [](const ReconcileEvent::Scanning&) { return tagged("scanning"); },
                        [](const ReconcileEvent::Started& e) {
                          Json m = tagged("started");
                          m["candidates"] = e.candidates;
                          return m;
                        },
                        [](const ReconcileEvent::Progress& e) {
                          Json m = tagged("progress");
                          m["processed"] = e.processed;
                          return m;
                        },
                        [](const ReconcileEvent::Finished& e) {
                          Json m = tagged("finished");
                          m["report"] = e.report;
                          return m;
                        },
                    },
                    event.value);
}

Json download_event_json(const DownloadEvent& event) {
  return std::visit(Overloaded{
                        [](const DownloadEvent::Started& e) {
                          Json m = tagged("started");
                          m["files"] = e.files;
                          m["total_bytes"] = e.total_bytes;
                          return m;
                        },
                        [](const DownloadEvent::Progress& e) {
                          Json m = tagged("progress");
                          m["file"] = e.file;
                          m["downloaded_bytes"] = e.downloaded_bytes;
                          m["total_bytes"] = e.total_bytes;
                          return m;
                        },
                        [](const DownloadEvent::FileDone& e) {
                          Json m = tagged("file_done");
                          m["file"] = e.file;
                          m["skipped"] = e.skipped;
                          return m;
                        },
                        [](const DownloadEvent::Failed& e) {
                          Json m = tagged("failed");
                          m["file"] = e.file;
                          m["code"] = download_failure_code_text(e.code);
                          m["message"] = e.message;
                          return m;
                        },
                        [](const DownloadEvent::Finished&) { return tagged("finished"); },
                    },
                    event.value);
}

Status<std::string> progress_send(shell::Channel& channel, const ScanEvent& event) {
  return send(channel, scan_event_json(event));
}

Status<std::string> progress_send(shell::Channel& channel, const ImportEvent& event) {
  return send(channel, import_event_json(event));
}

Status<std::string> progress_send(shell::Channel& channel, const ReconcileEvent& event) {
  return send(channel, reconcile_event_json(event));
}

Status<std::string> progress_send(shell::Channel& channel, const DownloadEvent& event) {
  return send(channel, download_event_json(event));
}

}  // namespace quillory
