#include "app/commands/asset_actions_commands.h"

#include "app/commands/library_work.h"
#include "app/services/reveal.h"
#include "app/shell/clipboard.h"
#include "core/actions/asset_decode.h"
#include "core/actions/asset_export.h"
#include "core/actions/asset_source.h"
#include "core/compute/task.h"
#include "core/library/library.h"

namespace quillory {

namespace {

CommandOutcome null_or(const Status<std::string>& done) {
  if (!done) return make_unexpected(done.error());
  return CommandAnswer(Json(nullptr));
}

}  // namespace

asio::awaitable<CommandOutcome> library_asset_copy_image(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  ImageResult image = co_await decode_asset_image(std::move(*library), call.args.uuid("id"));
  if (!image) co_return make_unexpected(image.error());
  shell::ClipboardWrite write = [image = std::make_shared<DecodedImage>(std::move(*image))](shell::Clipboard& board) {
    return board.write_image(image->pixels, static_cast<int>(image->width), static_cast<int>(image->height));
  };
  co_return null_or(co_await shell::clipboard_write_on_main(std::move(write)));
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
  const std::filesystem::path folder = call.args.text("destDir");
  if (auto checked = export_folder_check(folder); !checked) co_return make_unexpected(checked.error());
  ExportReport report = co_await assets_export(std::move(*library), call.args.uuids("ids"), folder);
  co_return CommandAnswer(export_report_json(report));
}

asio::awaitable<CommandOutcome> clipboard_write_text(CommandCall call) {
  shell::ClipboardWrite write = [text = call.args.text("text")](shell::Clipboard& board) { return board.write_text(text); };
  co_return null_or(co_await shell::clipboard_write_on_main(std::move(write)));
}

}  // namespace quillory
