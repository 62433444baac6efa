#include "core/adopt/adopt_folder.h"

#include <algorithm>
#include <optional>

#include "core/adopt/emptied_folders.h"
#include "core/compute/task.h"
#include "core/observability/log.h"

namespace quillory {
namespace {

// Passes every message on but `finished`, which waits until the clean-up is done.
struct HeldFinish {
  std::shared_ptr<const ImportEventSink> page;
  std::optional<ImportEvent> finished;
};

}  // namespace

QUILLORY_ASIO_FRAMES_BEGIN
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
  const ImportStats stats =
      co_await import_items_run(std::move(job), std::move(adopt.items), plan_album_names(*planned));
  if (mode == AdoptMode::Reorganize && !stats.cancelled && !adopt.moved_from.empty()) {
    auto clean = [root, folders = std::move(adopt.moved_from)] { remove_emptied_folders(root, folders); };
    auto cleaned = co_await run_blocking(std::move(clean));
    if (!cleaned) log_error("quillory::adopt", "[adopt] empty-folder cleanup thread lost: " + cleaned.error().text());
  }
  if (held->finished) (*held->page)(*held->finished);
  co_return stats;
}
QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
