#include "core/adopt/adopt.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "core/base/io_error.h"
#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/import/placement.h"
#include "core/library/library_paths.h"
#include "core/observability/log.h"

namespace quillory {
namespace {

// Passes every message on but `finished`, which waits until the clean-up is done.
struct HeldFinish {
  std::shared_ptr<const ImportEventSink> page;
  std::optional<ImportEvent> finished;
};

}  // namespace

asio::awaitable<Result<ImportStats, LibraryError>> adopt_folder(ImportJob job, AdoptMode mode) {
  const std::filesystem::path root = job.library->root;
  const bool answered = co_await share_link_probe(*job.library);
  if (!answered) co_return make_unexpected(LibraryError::share_unreachable(root));
  (*job.sink)(ImportEvent(import_events::Scanning{}));

  auto build = [root, started = std::max<std::int64_t>(job.library->clock->now(), 0), cancel = job.cancel] {
    ImportPlan plan = import_plan_build(root, {root}, started, *cancel);
    plan_clear_root_albums(plan, root);
    return plan;
  };
  TaskResult<ImportPlan> planned = co_await run_blocking(std::move(build));
  if (!planned) {
    co_return make_unexpected(LibraryError::io(root, IoError::with_message(std::errc::io_error, planned.error().text())));
  }
  if (job.cancel->load()) {
    ImportStats stats;
    stats.cancelled = true;
    (*job.sink)(ImportEvent(import_events::Finished{stats}));
    co_return stats;
  }

  AdoptItems adopt = adopt_items(*planned, root, mode);
  auto held = std::make_shared<HeldFinish>(HeldFinish{job.sink, std::nullopt});
  job.sink = std::make_shared<const ImportEventSink>([held](const ImportEvent& event) {
    if (std::holds_alternative<import_events::Finished>(event)) {
      held->finished = event;
    } else {
      (*held->page)(event);
    }
  });
  auto ran = co_await import_items_run(std::move(job), std::move(adopt.items), plan_album_names(*planned));
  if (!ran) {
    // The folder went away: nothing below it is cleaned up.
    if (held->finished) (*held->page)(*held->finished);
    co_return make_unexpected(ran.error());
  }
  const ImportStats stats = *ran;
  if (mode == AdoptMode::Reorganize && !stats.cancelled && !adopt.moved_from.empty()) {
    auto clean = [root, folders = std::move(adopt.moved_from)] { remove_emptied_folders(root, folders); };
    auto cleaned = co_await run_blocking(std::move(clean));
    if (!cleaned) log_error("quillory::adopt", "[adopt] empty-folder cleanup thread lost: " + cleaned.error().text());
  }
  if (held->finished) (*held->page)(*held->finished);
  co_return stats;
}

void plan_clear_root_albums(ImportPlan& plan, const std::filesystem::path& folder) {
  const std::filesystem::path own = folder.lexically_normal();
  for (PlanGroup& group : plan) {
    const bool all_at_top = std::all_of(group.files.begin(), group.files.end(), [&](const PlannedFile& file) {
      return file.source.has_parent_path() && file.source.parent_path().lexically_normal() == own;
    });
    if (all_at_top) group.album_name.reset();
  }
}

AdoptItems adopt_items(const ImportPlan& plan, const std::filesystem::path& library_root, AdoptMode mode) {
  AdoptItems adopt;
  for (ImportItem& planned : plan_items_flatten(plan)) {
    ImportJobItem item;
    item.candidate.capture_hint_ms = planned.folder_date_ms;
    if (mode == AdoptMode::Reorganize && !placed_already(library_root, planned.source, planned.dest_path)) {
      item.candidate.placement = placements::Move{std::move(planned.dest_path)};
      adopt.moved_from.insert(planned.source.parent_path());
    } else {
      item.candidate.placement = placements::InPlace{};
    }
    item.candidate.source_path = std::move(planned.source);
    item.group_index = planned.group_index;
    adopt.items.push_back(std::move(item));
  }
  return adopt;
}

void remove_emptied_folders(const std::filesystem::path& adopted, const std::set<std::filesystem::path>& moved_from) {
  const std::filesystem::path top = adopted.lexically_normal();
  // Deepest first, so that a parent is looked at after its children.
  for (auto it = moved_from.rbegin(); it != moved_from.rend(); ++it) {
    for (std::filesystem::path folder = it->lexically_normal(); folder != top && path_is_within(folder, top);
         folder = folder.parent_path()) {
      // rmdir removes only an empty folder and never follows a link.
      if (::rmdir(folder.c_str()) != 0) break;
    }
  }
}

namespace {

bool holds_library(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::exists(dot_dir(folder), ec);
}

// The first library below the folder, links not followed.
std::optional<std::filesystem::path> library_below(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                   ec);
  for (const std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
    if (it->path().filename() == dot_dir(folder).filename()) {
      it.disable_recursion_pending();
      continue;
    }
    if (holds_library(it->path())) return it->path();
  }
  return std::nullopt;
}

}  // namespace

Status<std::string> adopt_folder_check(const std::filesystem::path& folder) {
  const std::string refused = "cannot adopt " + path_text(folder) + ": ";
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return make_unexpected(refused + IoError::from_errno(errno).text());
  if (S_ISLNK(info.st_mode)) return make_unexpected(refused + "it is a symbolic link; pick the folder it points to");
  if (!S_ISDIR(info.st_mode)) return make_unexpected(refused + "it is not a folder");
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) {
    return make_unexpected(refused + "the folder cannot be read (" + IoError::from_errno(errno).text() + ")");
  }
  ::closedir(listing);
  if (holds_library(folder)) return make_unexpected(refused + "it already holds a library; open it instead");
  const std::filesystem::path absolute = std::filesystem::absolute(folder).lexically_normal();
  for (std::filesystem::path up = absolute.parent_path(); !up.empty(); up = up.parent_path()) {
    if (holds_library(up)) return make_unexpected(refused + "it lies inside the library at " + path_text(up));
    if (up == up.root_path()) break;
  }
  if (const auto below = library_below(folder)) {
    return make_unexpected(refused + "it holds another library at " + path_text(*below));
  }
  return {};
}

}  // namespace quillory
