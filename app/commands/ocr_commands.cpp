#include "app/commands/ocr_commands.h"

#include "app/commands/library_work.h"
#include "app/commands/ml_job_runner.h"
#include "app/commands/model_download.h"
#include "app/commands/scan_run.h"
#include "app/state/library_state.h"
#include "core/actions/asset_decode.h"
#include "core/derived/ingest.h"
#include "core/derived/ml_pass.h"
#include "core/library/library.h"
#include "core/ocr/ocr_engine.h"
#include "core/ocr/ocr_scan.h"
#include "core/ocr/ocr_store.h"
#include "mlrt/model_cache.h"
#include "mlrt/model_store.h"

namespace quillory {

namespace {

CommandOutcome status_of(const Library& library) {
  auto set = ocr_full_model_set();
  if (!set) return make_unexpected(set.error().message());
  const std::vector<OcrPack> installed = ocr_installed_packs(*set);
  const std::vector<ModelFileStatus> files = model_set_status(*set);
  const bool detector = model_file_verdict(*set, kOcrDetectorFile) == ModelFileVerdict::Published;
  const bool runtime = !set->runtime || model_file_verdict(*set, runtime_library_file(*set)) == ModelFileVerdict::Published;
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
              {"not_published", model_files_not_published(files)},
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

namespace {

// Another computer's published answer for a pending photo, taken over and read back.
asio::awaitable<Result<std::optional<OcrResult>, std::string>> peer_result(std::shared_ptr<Library> library, Uuid id) {
  auto applied = co_await derived_ingest_asset(library, DerivedKind::Ocr, id);
  if (!applied) co_return make_unexpected(applied.error().message());
  if (!*applied) co_return std::optional<OcrResult>();
  auto loaded = ocr_result_load(library->pool, id);
  if (!loaded) co_return make_unexpected(loaded.error().message());
  co_return std::move(*loaded);
}

// Steps 7 to 9 under the lease: decode, recognise on a blocking thread, store.
asio::awaitable<CommandOutcome> recognize_now(std::shared_ptr<Library> library, Uuid id,
                                              std::shared_ptr<TextEngine> engine) {
  auto image = co_await decode_asset_image(library, id);
  if (!image) co_return make_unexpected(std::move(image.error()));
  auto shared_image = std::make_shared<DecodedImage>(std::move(*image));
  auto job = [engine, shared_image] { return engine->recognize(*shared_image); };
  auto lines = co_await run_blocking(std::move(job));
  if (!lines) co_return make_unexpected(lines.error().text());
  if (!*lines) co_return make_unexpected(lines->error().message());
  const OcrResult result{std::move(**lines), shared_image->width, shared_image->height};
  if (auto stored = ocr_result_store(library->pool, id, result, scan_now_ms()); !stored) {
    co_return make_unexpected(stored.error().message());
  }
  co_return ocr_result_to_json(result);
}

asio::awaitable<Result<std::uint32_t, std::string>> ocr_scan_pass(std::shared_ptr<Library> library, ScanRunner runner,
                                                                  CancelFlag cancel, std::optional<std::int64_t> since,
                                                                  ScanEvents events) {
  return ocr_scan_job(OcrScanRequest{std::move(library), std::move(runner), std::move(cancel), since, nullptr},
                      std::move(events));
}

}  // namespace


asio::awaitable<CommandOutcome> ocr_scan_run(CommandCall call) {
  auto ran = co_await scan_command(std::move(call), JobKind::OcrScan, &ocr_scan_pass);
  if (!ran) co_return make_unexpected(std::move(ran.error()));
  co_return Json(nullptr);
}

asio::awaitable<CommandOutcome> ocr_recognize_asset(CommandCall call) {
  auto library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const Uuid id = call.args.uuid("id");
  auto peer = co_await peer_result(*library, id);
  if (!peer) co_return make_unexpected(std::move(peer.error()));
  if (*peer) co_return ocr_result_to_json(**peer);
  auto holder = co_await ml_lease_holder(**library);
  if (!holder) co_return make_unexpected(holder.error().message());
  if (*holder) co_return make_unexpected(ml_running_elsewhere_error((*holder)->device_name));
  auto engine = co_await ocr_engine_get(OcrEngineSlot::SinglePhoto, interactive_session_threading());
  if (!engine) co_return make_unexpected(std::move(engine.error()));
  library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  peer = co_await peer_result(*library, id);
  if (!peer) co_return make_unexpected(std::move(peer.error()));
  if (*peer) co_return ocr_result_to_json(**peer);
  auto admitted = co_await ml_lease_acquire(**library, cancel_flag_new());
  if (!admitted) co_return make_unexpected(admitted.error().message());
  if (auto* other = std::get_if<LeaseHolder>(&*admitted)) co_return make_unexpected(ml_running_elsewhere_error(other->device_name));
  MlJobGuard guard = std::get<MlJobGuard>(std::move(*admitted));
  CommandOutcome answer = co_await recognize_now(*library, id, std::move(*engine));
  co_await derived_export_after_pass(*library, DerivedKind::Ocr);
  co_await ml_lease_release(std::move(guard));
  co_return answer;
}


}  // namespace quillory
