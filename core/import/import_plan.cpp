/*
 * Turns the paths a user picked into a plan: groups of files, each with a destination folder, an
 * optional album name and a file name for every source. The walk at the end sorts the picks into
 * folder groups and loose files; folder groups are named from their folders and dates, loose files
 * are gathered by month, and both pass through the same step that settles name collisions. The
 * plan is then flattened into items that carry their group's position. That position ties items,
 * album names and outcomes together, so the order of the plan must not change in between.
 */
#include "core/import/import_plan.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <unordered_set>

#include "core/base/path_text.h"
#include "core/import/file_names.h"
#include "core/import/file_times.h"
#include "core/import/walk_rules.h"
#include "core/library/library_paths.h"

namespace quillory {
namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += " - ";
    out += part;
  }
  return out;
}

// The folder names a group's label and album take: the picked folder's own name for files
// directly in it, else the folders between the picked one and the group's; dates aside.
std::vector<std::string> name_parts(const SourceGroup& group) {
  std::vector<std::string> parts;
  const auto take = [&](const std::string& name) {
    if (utf8_valid(name) && !is_date_like_name(name)) parts.push_back(name);
  };
  if (group.folder == group.root) {
    take(group.root.filename().native());
  } else {
    // With /pics picked and the group in /pics/Italy/Rome, this takes "Italy" and "Rome"; the name
    // of the picked folder itself is not used.
    for (const auto& component : group.folder.lexically_relative(group.root)) take(component.native());
  }
  return parts;
}

std::string range_text(const CalendarDate& first, const CalendarDate& last) {
  return first == last ? date_text(first) : date_text(first) + " - " + date_text(last);
}

// A label that fits one path component once sanitised, without trailing dots or spaces.
std::string folder_label(const std::string& label) {
  // Sanitised twice because the cut to the byte limit can leave a new dot or space at the end.
  return import_name_sanitize(utf8_prefix(import_name_sanitize(label), kMaxNameBytes));
}

PlanGroup describe_folder_group(const SourceGroup& group, std::int64_t fallback_ms) {
  std::vector<std::string> parts = name_parts(group);
  const std::string own_name = group.folder.filename().native();
  const auto named = utf8_valid(own_name) ? folder_name_date(own_name) : std::nullopt;
  // The last part is the group's own folder only if the date filter kept it. Without this
  // comparison, a dropped own name would make the lines below remove or replace its parent's name.
  if (named && !parts.empty() && parts.back() == own_name) {
    if (named->rest.empty()) {
      parts.pop_back();
    } else {
      parts.back() = named->rest;
    }
  }
  PlanGroup plan;
  auto [first, last] = std::pair{CalendarDate{}, CalendarDate{}};
  // Only a name that gives a whole day replaces the files' own dates.
  if (named && named->kind == FolderDate::Kind::Day) {
    first = last = named->date;
    plan.day_from_name = true;
    plan.name_date = named->date;
  } else {
    std::tie(first, last) = group_date_range(group.files, fallback_ms);
    // A name with a less exact date sets just the year, while month and day still come from the
    // files: files of 2021-03-04 to 2021-03-09 in a folder dated 2019 give 2019-03-04 to
    // 2019-03-09.
    if (named) first.year = last.year = named->date.year;
  }
  const std::string names = joined(parts);
  const std::string label = names.empty() ? range_text(first, last) : range_text(first, last) + " " + names;
  // The year folder is that of the first date, so a group running from 2020-12-30 to 2021-01-02 is
  // filed under 2020.
  plan.dest_folder = std::to_string(first.year) + "/" + folder_label(label);
  if (!names.empty()) plan.album_name = names;
  return plan;
}

std::vector<PlanGroup> loose_file_groups(const std::filesystem::path& library_root,
                                         const std::vector<std::filesystem::path>& files, std::int64_t fallback_ms) {
  // An ordered map, so the groups come out by month whatever order the files were picked in.
  std::map<std::pair<std::int64_t, std::uint32_t>, std::vector<std::filesystem::path>> by_month;
  for (const auto& file : files) {
    const auto date = utc_date_of_ms(capture_time_ms(file).value_or(fallback_ms));
    by_month[{date.year, date.month}].push_back(file);
  }
  std::vector<PlanGroup> groups;
  for (const auto& [key, month_files] : by_month) {
    const std::string day = date_text(CalendarDate{key.first, key.second, 1});
    PlanGroup group;
    // Cut from the end, so the length of the year does not matter: "2021-03-01" becomes
    // "2021/2021-03".
    group.dest_folder = day.substr(0, day.size() - 6) + "/" + day.substr(0, day.size() - 3);
    groups.push_back(plan_group_finish(library_root, std::move(group), month_files));
  }
  return groups;
}

// The copy an interrupted import of this file published under its planned name, by the facts a
// copy carries over (size and modification time); the pipeline checks the content before it
// takes the copy over.
bool looks_like_earlier_copy(const std::filesystem::path& existing, const std::filesystem::path& source) {
  struct stat a {};
  struct stat b {};
  // lstat does not follow a link at the destination, so a link there is never taken for a copy;
  // the source is followed to the file it names.
  if (::lstat(existing.c_str(), &a) != 0 || ::stat(source.c_str(), &b) != 0 || !S_ISREG(a.st_mode)) return false;
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Names are kept in lower case, so two that differ only in case collide. A folder that cannot be
// listed, such as one not made yet, counts as having none taken.
std::unordered_set<std::string> taken_names(const std::filesystem::path& folder) {
  std::unordered_set<std::string> taken;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return taken;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    taken.insert(unicode_lower(it->path().filename().native()));
  }
  return taken;
}

}  // namespace

std::pair<CalendarDate, CalendarDate> group_date_range(const std::vector<std::filesystem::path>& files,
                                                       std::int64_t fallback_ms) {
  if (files.empty()) return {utc_date_of_ms(fallback_ms), utc_date_of_ms(fallback_ms)};
  std::int64_t first = 0;
  std::int64_t last = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::int64_t ms = capture_time_ms(files[i]).value_or(fallback_ms);
    // The first file sets both ends; starting from the zeros would pull 1970 into the range.
    first = i == 0 ? ms : std::min(first, ms);
    last = i == 0 ? ms : std::max(last, ms);
  }
  return {utc_date_of_ms(first), utc_date_of_ms(last)};
}

// A name that is not valid Unicode is called "Untitled", with its extension when that is valid:
// without one a video placed in the library is no longer recognised as a video there.
std::string readable_name(const std::string& own) {
  if (utf8_valid(own)) return own;
  const NameParts parts = split_name(own);
  if (!parts.extension.empty() && utf8_valid(parts.extension)) return "Untitled." + std::string(parts.extension);
  return "Untitled";
}

PlanGroup plan_group_finish(const std::filesystem::path& library_root, PlanGroup group,
                            const std::vector<std::filesystem::path>& files) {
  const std::filesystem::path folder = library_path_resolve(library_root, group.dest_folder);
  auto taken = taken_names(folder);
  for (const auto& source : files) {
    const std::string own = source.filename().native();
    std::string name = import_name_sanitize(readable_name(own));
    name = name_with_collision_suffix(name, 0);
    // A source already at its destination, or one whose earlier copy seems to be there, keeps its
    // plain name. Otherwise that very file would count as a collision and the source would get a
    // numbered name beside it.
    const bool already_there = folder / name == source || looks_like_earlier_copy(folder / name, source);
    if (!already_there && taken.contains(unicode_lower(name))) {
      std::uint32_t n = 2;
      while (taken.contains(unicode_lower(name_with_collision_suffix(name, n)))) ++n;
      name = name_with_collision_suffix(name, n);
    }
    // Names planned for this group count as taken too, so two sources with the same name do not
    // get the same destination.
    taken.insert(unicode_lower(name));
    group.files.push_back(PlannedFile{source, std::move(name)});
  }
  return group;
}

ImportPlan import_plan_build(const std::filesystem::path& library_root,
                             const std::vector<std::filesystem::path>& picked, std::int64_t fallback_ms,
                             const std::atomic<bool>& cancel) {
  // A cancelled walk returns what it had found so far, and the plan is built from that.
  const WalkResult walked = import_inputs_walk(picked, cancel);
  ImportPlan plan;
  for (const auto& group : walked.groups) {
    plan.push_back(plan_group_finish(library_root, describe_folder_group(group, fallback_ms), group.files));
  }
  for (auto& group : loose_file_groups(library_root, walked.loose_files, fallback_ms)) plan.push_back(std::move(group));
  return plan;
}

std::vector<ImportItem> plan_items_flatten(const ImportPlan& plan) {
  std::vector<ImportItem> items;
  for (std::size_t index = 0; index < plan.size(); ++index) {
    const PlanGroup& group = plan[index];
    // Only a folder named for a single day dates its files. Noon UTC stays on that calendar day in
    // zones up to almost twelve hours either way.
    const auto folder_date = group.day_from_name ? std::optional(utc_noon_ms(group.name_date)) : std::nullopt;
    for (const auto& file : group.files) {
      items.push_back(ImportItem{folder_date, file.source, group.dest_folder + "/" + file.dest_name, index});
    }
  }
  return items;
}

std::vector<std::optional<std::string>> plan_album_names(const ImportPlan& plan) {
  std::vector<std::optional<std::string>> names;
  // Groups without an album keep an empty entry, so positions here match the group index of the
  // items.
  for (const auto& group : plan) names.push_back(group.album_name);
  return names;
}

std::vector<std::string> import_group_asset_ids(const std::vector<std::pair<std::size_t, ImportEvent>>& outcomes,
                                                std::size_t group_index) {
  std::vector<std::string> ids;
  for (const auto& [index, event] : outcomes) {
    if (index != group_index) continue;
    if (const std::string* id = import_outcome_asset_id(event)) ids.push_back(*id);
  }
  return ids;
}

namespace {

struct Walk {
  const std::atomic<bool>& cancel;
  std::vector<SourceGroup>& groups;
  // Maps a picked root and a folder below it to a position in groups. A position stays valid when
  // the vector grows, as a reference would not.
  std::map<std::pair<std::filesystem::path, std::filesystem::path>, std::size_t> index;
};

void walk_folder(const std::filesystem::path& root, const std::filesystem::path& folder, Walk& walk) {
  for (const auto& entry : read_dir_sorted(folder)) {
    // Checked before every entry, so a cancel inside a subfolder also ends the loops of the
    // folders above it.
    if (walk.cancel.load()) return;
    const auto meta = entry_metadata(entry);
    if (!meta) continue;
    if (meta->kind == EntryKind::Folder) {
      walk_folder(root, entry, walk);
      continue;
    }
    // Sockets, pipes and devices are no media, and opening a pipe would block the import.
    if (meta->kind != EntryKind::File) continue;
    // The group is made at the folder's first file, so a folder holding only subfolders yields
    // none. Files listed after a subfolder still find their group through the index.
    const auto [at, added] = walk.index.try_emplace({root, folder}, walk.groups.size());
    if (added) {
      walk.groups.push_back(SourceGroup{root, folder, {}});
    }
    walk.groups[at->second].files.push_back(entry);
  }
}

}  // namespace

WalkResult import_inputs_walk(const std::vector<std::filesystem::path>& picked, const std::atomic<bool>& cancel) {
  WalkResult result;
  Walk walk{cancel, result.groups, {}};
  for (const auto& path : picked) {
    if (cancel.load()) break;
    const auto any_name = entry_metadata_any_name(path);
    if (any_name && any_name->kind == EntryKind::Folder) {
      // Root and folder start out equal, which is how name_parts recognises files lying directly
      // in the picked folder.
      walk_folder(path, path, walk);
      continue;
    }
    // The lookup above only decides whether the pick is a folder; a picked file must pass the same
    // lookup as the entries of a walked folder, or it is left out.
    const auto meta = entry_metadata(path);
    if (meta && meta->kind == EntryKind::File) result.loose_files.push_back(path);
  }
  return result;
}

}  // namespace quillory
