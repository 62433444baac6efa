#include "core/ocr/ocr_scan.h"

#include "core/compute/run_background.h"
#include "core/derived/ml_pass.h"
#include "core/library/library_paths.h"
#include "core/observability/log.h"
#include "core/ocr/ocr_engine.h"
#include "core/ocr/ocr_store.h"
#include "mlrt/model_cache.h"

namespace quillory {


namespace {

using ItemEnd = Result<ScanItemEnd, std::string>;

asio::awaitable<ItemEnd> read_one(const OcrScanRequest& request, const std::shared_ptr<TextEngine>& engine,
                                  const OcrCandidate& candidate, std::int64_t batch_time) {
  const Library& library = *request.library;
  // A stored path that could lead outside the originals is never opened.
  auto resolved = library_path_resolve_checked(request.runner.root, candidate.original_path);
  if (!resolved) {
    log_warn("quillory::ocr", "[ocr] could not decode photo",
             {LogField{"asset", candidate.id.to_string()}, LogField{"reason", resolved.error().message()}});
    co_return co_await scan_status_stored(library, kOcrStatus, candidate.id, OcrStatus::DecodeFailed);
  }
  const std::string path = resolved->string();
  auto job = [loader = request.loader, engine, root = request.runner.root, path, orientation = candidate.orientation] {
    return ocr_recognize_photo(*loader, root, path, orientation, *engine);
  };
  std::shared_ptr<ThreadPool> pool = compute_pools_read().background();
  auto outcome = co_await compute_run_on(*pool, std::move(job));
  if (!outcome) {
    co_return make_unexpected("recognition job failed: " + outcome.error().text());
  }
  const std::string id = candidate.id.to_string();
  const OcrResult* result = std::get_if<OcrResult>(&*outcome);
  const OcrDecodeFailed* failed = std::get_if<OcrDecodeFailed>(&*outcome);
  if (result != nullptr) {
    auto store = [&library, &candidate, result, batch_time] {
      return ocr_result_store(library.pool, candidate.id, *result, batch_time);
    };
    co_return co_await scan_item_stored(std::move(store));
  }
  if (failed != nullptr) {
    const bool answers = co_await scan_share_answers(request.runner);
    if (!answers) co_return ScanItemEnd::StopBatch;
    log_warn("quillory::ocr", "[ocr] could not decode photo", {LogField{"asset", id}, LogField{"reason", failed->reason}});
    co_return co_await scan_status_stored(library, kOcrStatus, candidate.id, OcrStatus::DecodeFailed);
  }
  const std::string error = std::get<OcrError>(*outcome).message();
  log_warn("quillory::ocr", "[ocr] recognition failed", {LogField{"asset", id}, LogField{"err", error}});
  co_return co_await scan_status_stored(library, kOcrStatus, candidate.id, OcrStatus::ProcessingFailed);
}

}  // namespace

asio::awaitable<Result<std::uint32_t, std::string>> ocr_scan_job(OcrScanRequest request, ScanEvents events) {
  std::shared_ptr<TextEngine> engine = request.engine;
  if (!engine) {
    auto cached = co_await ocr_engine_get(OcrEngineSlot::Scan, scan_session_threading());
    if (!cached) co_return make_unexpected(std::move(cached.error()));
    engine = std::move(*cached);
  }
  co_await derived_ingest_before_job(request.library, DerivedKind::Ocr);
  const OcrScanRequest& held = request;
  ScanSteps<OcrCandidate> steps;
  steps.count = [&held] { return scan_step_answer(ocr_pending_count(held.library->pool, held.since)); };
  steps.batch = [&held](std::uint32_t limit) {
    return scan_step_answer(ocr_pending_batch(held.library->pool, limit, held.since));
  };
  steps.item = [&held, engine](const OcrCandidate& candidate, std::int64_t batch_time) {
    return read_one(held, engine, candidate, batch_time);
  };
  steps.after_batch = [&held]() { return derived_export_after_pass(held.library, DerivedKind::Ocr); };
  co_return co_await scan_pass_run<OcrCandidate>(request.runner, request.cancel, events, std::move(steps));
}


OcrOutcome ocr_recognize_photo(const ImageLoader& loader, const std::filesystem::path& root, const std::string& path,
                               std::uint32_t orientation, const TextEngine& engine) {
  auto image = loader.load(root, path, orientation);
  if (!image) return OcrDecodeFailed{std::move(image.error())};
  auto lines = engine.recognize(*image);
  if (!lines) return std::move(lines.error());
  return OcrResult{std::move(*lines), image->width, image->height};
}

}  // namespace quillory
