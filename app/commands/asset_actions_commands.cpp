#include "app/commands/asset_actions_commands.h"

#include "app/services/reveal.h"
#include "app/shell/clipboard.h"
#include "app/shell/main_thread.h"
#include "app/commands/library_work.h"
#include "core/actions/asset_decode.h"
#include "core/actions/asset_export.h"
#include "core/actions/asset_source.h"
#include "core/compute/oneshot.h"
#include "core/compute/task.h"
#include "core/library/library.h"

namespace quillory {

namespace {

// The clipboard is served on the main thread; the command awaits its answer without holding a
// runtime worker.
template <class Write>
asio::awaitable<Status<std::string>> on_main_thread(Write write) {
  auto [sender, receiver] = oneshot_channel<Status<std::string>>();
  // A dropped job closes the channel: the answer is then "receiving on a closed channel".
  shell::post_to_serving_main_thread([write = std::move(write), sender = std::move(sender)]() mutable {
    sender.send(write(shell::clipboard()));
  });
  Result<Status<std::string>, ChannelClosed> outcome = co_await receiver.receive();
  if (!outcome) co_return make_unexpected(std::string("receiving on a closed channel"));
  co_return std::move(*outcome);
}

CommandOutcome null_or(const Status<std::string>& done) {
  if (!done) return make_unexpected(done.error());
  return CommandAnswer(Json(nullptr));
}

}  // namespace

QUILLORY_ASIO_FRAMES_BEGIN
asio::awaitable<CommandOutcome> library_asset_copy_image(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  ImageResult image = co_await decode_asset_image(std::move(*library), call.args.uuid("id"));
  if (!image) co_return make_unexpected(image.error());
  auto write = [image = std::make_shared<DecodedImage>(std::move(*image))](shell::Clipboard& board) {
    return board.write_image(image->pixels, static_cast<int>(image->width), static_cast<int>(image->height));
  };
  co_return null_or(co_await on_main_thread(std::move(write)));
}

asio::awaitable<CommandOutcome> library_asset_reveal(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const Uuid id = call.args.uuid("id");
  auto job = [library = std::move(*library), id]() -> Status<std::string> {
    Result<std::optional<AssetSource>, LibraryError> asset = asset_source_load(*library, id);
    if (!asset) return make_unexpected(asset.error().message());
    if (!*asset) return make_unexpected(asset_not_found_text(id));
    return reveal_in_file_manager((*asset)->original);
  };
  TaskResult<Status<std::string>> revealed = co_await run_blocking(std::move(job));
  if (!revealed) co_return make_unexpected(revealed.error().text());
  co_return null_or(*revealed);
}

asio::awaitable<CommandOutcome> library_asset_export(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  ExportReport report = co_await assets_export(std::move(*library), call.args.uuids("ids"), call.args.text("destDir"));
  co_return CommandAnswer(export_report_json(report));
}

asio::awaitable<CommandOutcome> clipboard_write_text(CommandCall call) {
  auto write = [text = call.args.text("text")](shell::Clipboard& board) { return board.write_text(text); };
  co_return null_or(co_await on_main_thread(std::move(write)));
}
QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
