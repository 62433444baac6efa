#include "app/dispatch/progress_messages.h"

#include "core/base/overloaded.h"

namespace quillory {

namespace {

// The "type" member first, then the others in order.
Json tagged(std::string_view type, std::initializer_list<JsonMember> members = {}) {
  Json message = json_object({{"type", type}});
  message.update(json_object(members));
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
  return std::visit(
      Overloaded{
          [](const ScanEvent::Started& e) { return tagged("started", {{"total", e.total}}); },
          [](const ScanEvent::Progress& e) { return tagged("progress", {{"done", e.done}, {"total", e.total}}); },
          [](const ScanEvent::Finished& e) {
            return tagged("finished", {{"scanned", e.scanned}, {"cancelled", e.cancelled}});
          },
          [](const ScanEvent::Failed& e) { return tagged("failed", {{"message", e.message}}); },
      },
      event.value);
}

Json import_event_json(const ImportEvent& event) {
  using namespace import_events;
  return std::visit(
      Overloaded{
          [](const Scanning&) { return tagged("scanning"); },
          [](const Started& e) { return tagged("started", {{"total_files", e.total_files}}); },
          [](const FileStarted& e) { return tagged("file_started", {{"path", e.path}}); },
          [](const FileImported& e) {
            return tagged("file_imported",
                          {{"asset_id", e.asset_id}, {"path", e.path}, {"asset_kind", e.asset_kind}});
          },
          [](const FileRestored& e) { return tagged("file_restored", {{"asset_id", e.asset_id}, {"path", e.path}}); },
          [](const FileSkipped& e) {
            return tagged("file_skipped", {{"path", e.path}, {"existing_asset_id", e.existing_asset_id}});
          },
          [](const FileFailed& e) { return tagged("file_failed", {{"path", e.path}, {"error", e.error}}); },
          [](const FileNotMedia& e) { return tagged("file_not_media", {{"path", e.path}}); },
          [](const Finished& e) { return tagged("finished", {{"stats", import_stats_json(e.stats)}}); },
      },
      event);
}

Json reconcile_event_json(const ReconcileEvent& event) {
  return std::visit(
      Overloaded{
          [](const ReconcileEvent::Scanning&) { return tagged("scanning"); },
          [](const ReconcileEvent::Started& e) { return tagged("started", {{"candidates", e.candidates}}); },
          [](const ReconcileEvent::Progress& e) { return tagged("progress", {{"processed", e.processed}}); },
          [](const ReconcileEvent::Finished& e) { return tagged("finished", {{"report", e.report}}); },
      },
      event.value);
}

Json download_event_json(const DownloadEvent& event) {
  return std::visit(
      Overloaded{
          [](const DownloadEvent::Started& e) {
            return tagged("started", {{"files", e.files}, {"total_bytes", e.total_bytes}});
          },
          [](const DownloadEvent::Progress& e) {
            return tagged("progress",
                          {{"file", e.file}, {"downloaded_bytes", e.downloaded_bytes}, {"total_bytes", e.total_bytes}});
          },
          [](const DownloadEvent::FileDone& e) {
            return tagged("file_done", {{"file", e.file}, {"skipped", e.skipped}});
          },
          [](const DownloadEvent::Failed& e) {
            Json failed = tagged("failed",
                                 {{"file", e.file}, {"code", download_failure_code_text(e.code)}, {"message", e.message}});
            if (e.http_status != 0) failed["http_status"] = e.http_status;
            return failed;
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
