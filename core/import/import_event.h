#pragma once
// What an import reports as it goes: the progress messages and one outcome per file, and the
// counters the outcomes add up to.
#include <cstdint>
#include <string>
#include <variant>

#include "core/base/json_io.h"

namespace quillory {

struct ImportStats {
  std::uint64_t total_files = 0;
  std::uint64_t imported_photos = 0;
  std::uint64_t imported_videos = 0;
  std::uint64_t restored = 0;
  std::uint64_t skipped = 0;
  std::uint64_t failed = 0;
  std::uint64_t not_media = 0;
  bool cancelled = false;
  bool operator==(const ImportStats&) const = default;
};

// The eight members in declaration order.
Json import_stats_json(const ImportStats& stats);

namespace import_events {
struct Scanning {};
struct Started {
  std::uint64_t total_files = 0;
};
struct FileStarted {
  std::string path;
};
struct FileImported {
  std::string asset_id;
  std::string path;
  std::string asset_kind;  // "photo", "video", "live_photo", ...
};
struct FileRestored {
  std::string asset_id;
  std::string path;
};
struct FileSkipped {
  std::string path;
  std::string existing_asset_id;
};
struct FileFailed {
  std::string path;
  std::string error;
};
struct FileNotMedia {
  std::string path;
};
struct Finished {
  ImportStats stats;
};
}  // namespace import_events

using ImportEvent =
    std::variant<import_events::Scanning, import_events::Started, import_events::FileStarted,
                 import_events::FileImported, import_events::FileRestored, import_events::FileSkipped,
                 import_events::FileFailed, import_events::FileNotMedia, import_events::Finished>;

// Adds a file's outcome to its counter; progress messages count nothing.
void import_stats_count(ImportStats& stats, const ImportEvent& event);

// The asset a file's outcome names (imported, restored, or the existing one it duplicates).
const std::string* import_outcome_asset_id(const ImportEvent& event);

}  // namespace quillory
