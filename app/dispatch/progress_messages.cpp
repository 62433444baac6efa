#include "app/dispatch/progress_messages.h"

#include "core/base/overloaded.h"
#include "core/base/path_text.h"

namespace quillory {

namespace {

Json tagged(std::string_view type) {
  Json message = Json::object();
  message["type"] = type;
  return message;
}

// The path member of an import message, if it has one.
const std::filesystem::path* import_event_path(const ImportEvent& event) {
  return std::visit(
      [](const auto& e) -> const std::filesystem::path* {
        if constexpr (requires { e.path; }) {
          return &e.path;
        } else {
          return nullptr;
        }
      },
      event.value);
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

Result<Json, std::string> import_event_json(const ImportEvent& event) {
  // Linux names are bytes: one that is not UTF-8 cannot be a JSON string.
  if (const std::filesystem::path* path = import_event_path(event); path && !utf8_valid(path->native())) {
    return make_unexpected("the path " + path_text(*path) + " is not valid UTF-8 and cannot be sent");
  }
  return std::visit(Overloaded{
                        [](const ImportEvent::Scanning&) { return tagged("scanning"); },
                        [](const ImportEvent::Started& e) {
                          Json m = tagged("started");
                          m["total_files"] = e.total_files;
                          return m;
                        },
                        [](const ImportEvent::FileStarted& e) {
                          Json m = tagged("file_started");
                          m["path"] = e.path.native();
                          return m;
                        },
                        [](const ImportEvent::FileImported& e) {
                          Json m = tagged("file_imported");
                          m["asset_id"] = e.asset_id.to_string();
                          m["path"] = e.path.native();
                          m["asset_kind"] = e.asset_kind;
                          return m;
                        },
                        [](const ImportEvent::FileRestored& e) {
                          Json m = tagged("file_restored");
                          m["asset_id"] = e.asset_id.to_string();
                          m["path"] = e.path.native();
                          return m;
                        },
                        [](const ImportEvent::FileSkipped& e) {
                          Json m = tagged("file_skipped");
                          m["path"] = e.path.native();
                          m["existing_asset_id"] = e.existing_asset_id.to_string();
                          return m;
                        },
                        [](const ImportEvent::FileFailed& e) {
                          Json m = tagged("file_failed");
                          m["path"] = e.path.native();
                          m["error"] = e.error;
                          return m;
                        },
                        [](const ImportEvent::FileNotMedia& e) {
                          Json m = tagged("file_not_media");
                          m["path"] = e.path.native();
                          return m;
                        },
                        [](const ImportEvent::Finished& e) {
                          Json m = tagged("finished");
                          m["stats"] = e.stats;
                          return m;
                        },
                    },
                    event.value);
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
  Result<Json, std::string> message = import_event_json(event);
  if (!message) return make_unexpected(std::move(message.error()));
  return send(channel, *message);
}

Status<std::string> progress_send(shell::Channel& channel, const ReconcileEvent& event) {
  return send(channel, reconcile_event_json(event));
}

Status<std::string> progress_send(shell::Channel& channel, const DownloadEvent& event) {
  return send(channel, download_event_json(event));
}

}  // namespace quillory
