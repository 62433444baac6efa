#include "core/tags/tag_scan.h"

#include "core/compute/run_background.h"
#include "core/derived/ml_pass.h"
#include "core/library/library_paths.h"
#include "core/observability/log.h"
#include "core/tags/tag_store.h"
#include "mlrt/model_cache.h"

namespace quillory {


namespace {

using ItemEnd = Result<ScanItemEnd, std::string>;

asio::awaitable<ItemEnd> tag_one(const TagScanRequest& request, const std::shared_ptr<TagModel>& model,
                                 const TagCandidate& candidate) {
  const Library& library = *request.library;
  const Uuid id = candidate.id;
  // The thumbnail row may come from another computer's catalogue: only this program's own
  // thumbnails are read.
  auto resolved = library_thumb_path_resolve_checked(request.runner.root, candidate.path);
  if (!resolved) {
    log_warn("quillory::tag", "[tag] could not read thumbnail",
             {LogField{"asset", id.to_string()}, LogField{"err", resolved.error().message()}});
    co_return co_await scan_status_stored(library, kTagStatus, id, TagStatus::DecodeFailed);
  }
  const std::string path = resolved->string();
  auto job = [loader = request.loader, model, root = request.runner.root, path] {
    return tag_thumbnail(*loader, root, path, *model);
  };
  std::shared_ptr<ThreadPool> pool = compute_pools_read().background();
  auto outcome = co_await compute_run_on(*pool, std::move(job));
  if (!outcome) co_return make_unexpected("tagging job failed: " + outcome.error().text());
  const std::vector<TagScore>* scores = std::get_if<std::vector<TagScore>>(&*outcome);
  const TagDecodeFailed* failed = std::get_if<TagDecodeFailed>(&*outcome);
  if (scores != nullptr) {
    auto store = [&library, id, scores] { return tag_result_store(library.pool, id, *scores); };
    co_return co_await scan_item_stored(std::move(store));
  }
  if (failed != nullptr) {
    const bool answers = co_await scan_share_answers(request.runner);
    if (!answers) co_return ScanItemEnd::StopBatch;
    log_warn("quillory::tag", "[tag] could not read thumbnail",
             {LogField{"asset", id.to_string()}, LogField{"err", failed->reason}});
    co_return co_await scan_status_stored(library, kTagStatus, id, TagStatus::DecodeFailed);
  }
  const std::string error = std::get<TagEncodeFailed>(*outcome).reason;
  log_warn("quillory::tag", "[tag] encoding failed", {LogField{"asset", id.to_string()}, LogField{"err", error}});
  co_return co_await scan_status_stored(library, kTagStatus, id, TagStatus::ProcessingFailed);
}

}  // namespace

asio::awaitable<Result<std::uint32_t, std::string>> tag_scan_job(TagScanRequest request, ScanEvents events) {
  std::shared_ptr<TagModel> model = request.model;
  if (!model) {
    auto cached = co_await tag_model_cache().get_or_load(scan_session_threading(), tag_model_build);
    if (!cached) co_return make_unexpected(std::move(cached.error()));
    model = std::move(*cached);
  }
  co_await derived_ingest_before_job(request.library, DerivedKind::Tags);
  const TagScanRequest& held = request;
  ScanSteps<TagCandidate> steps;
  steps.count = [&held] { return scan_step_answer(tag_pending_count(held.library->pool, held.since)); };
  steps.batch = [&held](std::uint32_t limit) {
    return scan_step_answer(tag_pending_batch(held.library->pool, limit, held.since));
  };
  steps.item = [&held, model](const TagCandidate& candidate, std::int64_t) { return tag_one(held, model, candidate); };
  steps.after_batch = [&held]() { return derived_export_after_pass(held.library, DerivedKind::Tags); };
  co_return co_await scan_pass_run<TagCandidate>(request.runner, request.cancel, events, std::move(steps));
}


TagOutcome tag_thumbnail(const ImageLoader& loader, const std::filesystem::path& root, const std::string& thumbnail,
                         const TagModel& model) {
  // Thumbnails are written upright.
  auto image = loader.load(root, thumbnail, 1);
  if (!image) return TagDecodeFailed{std::move(image.error())};
  auto scores = tag_image_score(model, *image);
  if (!scores) return TagEncodeFailed{std::move(scores.error())};
  return std::move(*scores);
}

}  // namespace quillory
