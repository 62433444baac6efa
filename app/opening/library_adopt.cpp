#include "app/opening/library_adopt.h"

#include "app/opening/library_pick.h"
#include "core/adopt/adopt.h"
#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/library/library_open.h"

namespace quillory {

asio::awaitable<Result<LibraryStatus, std::string>> adopt_run(LibraryState& state, AdoptRequest request,
                                                              LibraryInstallOptions install) {
  // Taken before the library is made, and let go of on every way out.
  std::optional<LibraryJobHold> hold = state.library_job().try_take();
  if (!hold) co_return make_unexpected(std::string(kLibraryJobBusy));

  auto check = [folder = request.folder] { return adopt_folder_check(folder); };
  TaskResult<Status<std::string>> checked = co_await run_blocking(std::move(check));
  if (!checked) co_return make_unexpected(checked.error().text());
  if (!*checked) co_return make_unexpected(checked->error());

  Result<LibraryStatus, std::string> created = co_await library_create_at(request.folder, state, install);
  if (!created) co_return make_unexpected(created.error());
  std::shared_ptr<Library> library = state.current_library();
  if (!library) co_return make_unexpected(std::string("library did not open after create"));

  auto env = std::make_shared<ImportEnv>();
  env->decoders = std::make_shared<const DecoderList>(default_decoders());
  env->importer_offset_minutes = request.importer_offset_minutes;
  ImportJob job{library, env, state.cancel_flag_take(JobKind::Import), request.sink};
  Result<ImportStats, LibraryError> adopted = co_await adopt_folder(std::move(job), request.mode);
  if (!adopted) co_return make_unexpected(adopted.error().message());

  auto stats_job = [library] { return library_stats_query(*library); };
  auto stats = co_await run_blocking(std::move(stats_job));
  if (!stats) co_return make_unexpected(stats.error().text());
  if (!*stats) co_return make_unexpected(stats->error().message());
  co_return LibraryStatus{LibraryStatus::Ready{**stats, path_text(library->root)}};
}

}  // namespace quillory
