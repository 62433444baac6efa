#include "app/commands/ocr_commands.h"

#include "app/commands/library_work.h"
#include "app/commands/model_download.h"
#include "core/library/library.h"
#include "core/ocr/ocr_engine.h"
#include "core/ocr/ocr_store.h"
#include "mlrt/model_store.h"

namespace quillory {

namespace {

CommandOutcome status_of(const Library& library) {
  auto set = ocr_full_model_set();
  if (!set) return make_unexpected(set.error().message());
  const std::vector<OcrPack> installed = ocr_installed_packs(*set);
  const bool detector = model_set_is_installed(*set, kOcrDetectorFile);
  std::error_code ec;
  const bool runtime = !set->runtime || std::filesystem::exists(set->dir / runtime_library_file(*set), ec);
  auto pending = ocr_pending_count(library.pool, std::nullopt);
  if (!pending) return make_unexpected(pending.error().message());
  auto scanned = ocr_scanned_count(library.pool);
  if (!scanned) return make_unexpected(scanned.error().message());
  Json packs = Json::array();
  for (OcrPack pack : kOcrPacks) {
    const bool present = std::find(installed.begin(), installed.end(), pack) != installed.end();
    packs.push_back(Json{{"id", ocr_pack_name(pack)}, {"installed", present}});
  }
  return Json{{"backend", "onnx"},
              {"detector_installed", detector},
              {"runtime_installed", runtime},
              {"packs", std::move(packs)},
              {"counts", {{"pending", *pending}, {"scanned", *scanned}}},
              {"will_recognize", detector && runtime && !installed.empty()}};
}

LibraryWork status_work(const CommandCall&) { return status_of; }

LibraryWork asset_texts_work(const CommandCall& call) {
  return [id = call.args.uuid("id")](const Library& library) -> CommandOutcome {
    auto loaded = ocr_result_load(library.pool, id);
    if (!loaded) return make_unexpected(loaded.error().message());
    if (!*loaded) return Json(nullptr);
    return ocr_result_to_json(**loaded);
  };
}

}  // namespace

asio::awaitable<CommandOutcome> ocr_status(CommandCall call) { return library_command<status_work>(std::move(call)); }

asio::awaitable<CommandOutcome> ocr_asset_texts(CommandCall call) {
  return library_command<asset_texts_work>(std::move(call));
}

asio::awaitable<CommandOutcome> ocr_models_download(CommandCall call) {
  std::vector<OcrPack> packs;
  for (const EnumValue& pack : call.args.enum_list("packs")) packs.push_back(static_cast<OcrPack>(pack.index));
  return model_download_run(std::move(call), [packs = std::move(packs)] { return ocr_pack_model_set(packs); });
}

}  // namespace quillory
