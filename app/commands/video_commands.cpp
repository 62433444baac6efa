#include "app/commands/video_commands.h"

#include "app/state/library_state.h"
#include "core/compute/asio.h"
#include "core/compute/compute_pools.h"
#include "core/compute/task.h"
#include "core/library/library.h"
#include "core/video/ffmpeg_run.h"
#include "core/video/proxy_builds.h"
#include "core/video/video_asset.h"

namespace quillory {

namespace {

Result<VideoProxyBuilds*, std::string> proxy_builds(const CommandCall& call) {
  if (!call.states.builds) return make_unexpected(std::string("the playback proxy builds are not registered"));
  return call.states.builds.get();
}

}  // namespace

QUILLORY_ASIO_FRAMES_BEGIN
asio::awaitable<CommandOutcome> library_video_playback_path(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  Result<VideoProxyBuilds*, std::string> builds = proxy_builds(call);
  if (!builds) co_return make_unexpected(builds.error());
  Result<std::shared_ptr<Library>, std::string> library = current_library_required(**state);
  if (!library) co_return make_unexpected(library.error());

  const Uuid id = call.args.uuid("id");
  std::shared_ptr<Library> open = *library;
  auto read_row = [open, id] { return video_asset_row(open->pool, open->root, id); };
  TaskResult<Result<std::optional<VideoAssetRow>, std::string>> row = co_await run_blocking(std::move(read_row));
  if (!row) co_return make_unexpected(row.error().text());
  if (!*row) co_return make_unexpected(std::move(row->error()));
  if (!**row) co_return make_unexpected("asset " + id.to_string() + " not found");
  std::optional<std::filesystem::path> ffmpeg = ffmpeg_locate();
  if (!ffmpeg) {
    co_return make_unexpected(std::string("no ffmpeg binary found; playback of this video format needs ffmpeg installed"));
  }
  const VideoAssetRow& asset = ***row;
  if (!asset.content_hash) co_return make_unexpected("asset " + id.to_string() + " has no content hash");

  ProxyRequest request{*ffmpeg,      open->root, asset.original, std::make_shared<std::atomic<bool>>(false),
                       *asset.content_hash, compute_budget().foreground_threads};
  // A page whose web view cannot decode HEVC says so; without the argument HEVC is copied.
  request.copy_hevc = !call.args.given("decodesHevc") || call.args.boolean("decodesHevc");
  ProxyOutcome outcome = co_await (*builds)->run(id, std::move(request));
  if (!outcome) co_return make_unexpected(std::move(outcome.error()));
  co_return CommandAnswer(Json(std::move(*outcome)));
}
QUILLORY_ASIO_FRAMES_END

CommandOutcome library_video_playback_cancel(const CommandCall& call) {
  Result<VideoProxyBuilds*, std::string> builds = proxy_builds(call);
  if (!builds) return make_unexpected(builds.error());
  (*builds)->cancel(call.args.uuid("id"));
  return Json(nullptr);
}

}  // namespace quillory
