/*
 * Imports the page's chosen paths into the current library and streams the events to its channel.
 * The job is put together first, with its cancel flag, and then waits for the library job hold
 * before any path is handed over. The hold stays in the coroutine's frame, so it lasts until the
 * import has ended. A cancel during the wait ends the command with a normal answer rather than an
 * error.
 */
#include "app/commands/import_commands.h"

#include <chrono>

#include "app/dispatch/progress_messages.h"
#include "app/state/library_state.h"
#include "core/compute/runtime.h"
#include "core/import/import_event.h"
#include "core/import/import_job.h"

namespace quillory {
namespace {

// The pause between two tries for the hold, and so about the longest a cancel goes unnoticed
// during the wait.
constexpr auto kJobFlagRetry = std::chrono::milliseconds(500);

}  // namespace


asio::awaitable<CommandOutcome> import_paths(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("libraryState");
  if (!state) co_return make_unexpected(state.error());
  Result<std::shared_ptr<Library>, std::string> library = current_library_required(**state);
  if (!library) co_return make_unexpected(library.error());

  auto env = std::make_shared<ImportEnv>();
  env->decoders = std::make_shared<const DecoderList>(default_decoders());
  env->importer_offset_minutes = static_cast<std::int32_t>(call.args.signed_integer("importerOffsetMinutes"));
  env->journal = true;
  // The cancel flag is taken before the wait below, so a cancel can already reach an import that
  // has not started.
  ImportJob job{*library, env, (*state)->cancel_flag_take(JobKind::Import), import_sink_to(call.args.channel("onEvent"))};

  // A reconcile that ran meanwhile could catalogue a copy before its import does, so the import
  // waits for the library job that runs now (a folder pass of the watch, say) to end.
  std::optional<LibraryJobHold> hold = (*state)->library_job().try_take();
  while (!hold) {
    // Nothing was imported yet, so the counts stay as ImportStats starts them. The finished event
    // goes out as well as the answer, so that whoever follows the channel also sees the end.
    if (job.cancel->load()) {
      ImportStats stats;
      stats.cancelled = true;
      (*job.sink)(ImportEvent(import_events::Finished{stats}));
      co_return Json(import_stats_json(stats));
    }
    co_await sleep_for(kJobFlagRetry);
    hold = (*state)->library_job().try_take();
  }

  std::vector<std::filesystem::path> paths;
  for (const std::string& path : call.args.texts("paths")) paths.emplace_back(path);
  Result<ImportStats, LibraryError> stats = co_await import_paths_run(std::move(job), std::move(paths));
  if (!stats) co_return make_unexpected(stats.error().message());
  co_return Json(import_stats_json(*stats));
}

std::shared_ptr<const ImportEventSink> import_sink_to(std::shared_ptr<shell::Channel> channel) {
  return std::make_shared<const ImportEventSink>(
      [channel = std::move(channel)](const ImportEvent& event) { static_cast<void>(progress_send(*channel, event)); });
}

}  // namespace quillory
