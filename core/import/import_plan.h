#pragma once
// An import's plan: the picked files and folders turned into destination folders inside the
// library, each with its files and the names they will get. Built once, before anything is
// copied; nothing of it is stored.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/import/folder_date.h"
#include "core/import/import_event.h"

namespace quillory {

// One source folder holding at least one file, found under a picked folder.
struct SourceGroup {
  std::filesystem::path root;
  std::filesystem::path folder;
  std::vector<std::filesystem::path> files;  // in walk order
};

struct WalkResult {
  std::vector<SourceGroup> groups;
  std::vector<std::filesystem::path> loose_files;  // picked directly, in the order picked
};

// Depth first over sorted listings, skipping ignored names, links and unreadable entries;
// stops before the next path or entry once `cancel` is set, keeping what it found.
WalkResult import_inputs_walk(const std::vector<std::filesystem::path>& picked, const std::atomic<bool>& cancel);

struct PlannedFile {
  std::filesystem::path source;
  std::string dest_name;  // valid UTF-8
};

struct PlanGroup {
  bool day_from_name = false;
  CalendarDate name_date;  // meaningful only with day_from_name
  std::string dest_folder;  // "YYYY/<label>" relative to the library root
  std::vector<PlannedFile> files;
  std::optional<std::string> album_name;
};

using ImportPlan = std::vector<PlanGroup>;

// `fallback_ms` dates files whose capture time cannot be read: the moment the import started.
ImportPlan import_plan_build(const std::filesystem::path& library_root,
                             const std::vector<std::filesystem::path>& picked, std::int64_t fallback_ms,
                             const std::atomic<bool>& cancel);

// The first and last UTC dates of the files' capture times; both the fallback's date without files.
std::pair<CalendarDate, CalendarDate> group_date_range(const std::vector<std::filesystem::path>& files,
                                                       std::int64_t fallback_ms);

// Names the files of a group (its description filled in, files empty) against what the
// destination folder already holds and against each other.
PlanGroup plan_group_finish(const std::filesystem::path& library_root, PlanGroup group,
                            const std::vector<std::filesystem::path>& files);

struct ImportItem {
  std::optional<std::int64_t> folder_date_ms;  // noon UTC of the folder's named day
  std::filesystem::path source;
  std::string dest_path;  // relative to the library root, "/"-separated
  std::size_t group_index = 0;
};

std::vector<ImportItem> plan_items_flatten(const ImportPlan& plan);
std::vector<std::optional<std::string>> plan_album_names(const ImportPlan& plan);

// The asset ids of one group's files, from the (group index, final outcome) pairs of an import.
std::vector<std::string> import_group_asset_ids(const std::vector<std::pair<std::size_t, ImportEvent>>& outcomes,
                                                std::size_t group_index);

}  // namespace quillory
