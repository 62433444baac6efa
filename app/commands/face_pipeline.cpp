/*
 * Runs a face pass over a library in two layers. The outer one claims the state's running flag and
 * hands a pass to the machine-learning job runner; the inner one does the work. That work goes in
 * a fixed order: take over published results, seed a clusterer with known anchors, get the runners
 * from the cache, then scan. An error in seeding, loading or scanning ends the pass with its text.
 */
#include "app/commands/face_pipeline.h"

#include "app/commands/ml_job_runner.h"
#include "app/state/library_state.h"
#include "core/compute/task.h"
#include "core/derived/ml_pass.h"
#include "core/faces/face_scan_job.h"
#include "core/faces/face_scan_rows.h"
#include "core/library/library.h"
#include "mlrt/face_runners.h"
#include "mlrt/model_cache.h"

namespace quillory {

namespace {

using Count = Result<std::uint32_t, std::string>;

asio::awaitable<Result<std::vector<faces::ClusterAnchor>, std::string>> seed_anchors(db::Pool pool) {
  // The pool is captured by value, so the blocking read has its own handle and takes its
  // connection inside the job.
  auto read = [pool]() -> Result<std::vector<faces::ClusterAnchor>, std::string> {
    auto connection = pool.acquire();
    if (!connection) return make_unexpected(connection.error().text());
    auto anchors = faces::face_seed_anchors(connection->get());
    if (!anchors) return make_unexpected(anchors.error().display());
    return std::move(*anchors);
  };
  auto ran = co_await run_blocking(std::move(read));
  // Two results are nested here: the outer one fails when the blocking task itself failed, the
  // inner one carries the read's own error and is passed on as it is.
  if (!ran) co_return make_unexpected(ran.error().message);
  co_return std::move(*ran);
}

// Clears the flag however the pass ends.
struct RunningFlag {
  std::atomic<bool>& flag;
  ~RunningFlag() { flag.store(false); }
};

}  // namespace


asio::awaitable<Count> face_pipeline_run(std::shared_ptr<Library> library,
                                         std::shared_ptr<const BackgroundActivity> activity, CancelFlag cancel) {
  // Results other computers published for pending photos are taken over before anything is
  // counted or seeded; a failure is logged there and the pass goes on.
  co_await derived_ingest_before_job(library, DerivedKind::Faces);
  auto clusterer = std::make_shared<faces::SharedClusterer>();
  auto anchors = co_await seed_anchors(library->pool);
  if (!anchors) co_return make_unexpected(std::move(anchors.error()));
  {
    // The guard lives only in this block, so the lock is free again before the scan job is given
    // the same clusterer.
    AsyncMutexGuard guard = co_await clusterer->lock.lock();
    for (const faces::ClusterAnchor& anchor : *anchors) faces::clusterer_add_anchor(clusterer->clusterer, anchor);
  }

  FaceRunnersKey key = face_runners_key(scan_session_threading());
  // The loader builds from the key it is handed, so the cached runners match the threading they
  // are filed under.
  ModelCache<FaceRunners, FaceRunnersKey>::Loader loader = [](const FaceRunnersKey& held) {
    return face_runners_load(held.threading);
  };
  // This handle stays in the coroutine's frame until the scan has ended, and with it the detector
  // and embedder that the context is built from.
  auto runners = co_await face_runners_cache().get_or_load(key, loader);
  if (!runners) co_return make_unexpected(std::move(runners.error()));
  faces::AnalysisContext context{faces::scrfd_detector((*runners)->detector),
                                 faces::face_embedder((*runners)->embedder),
                                 std::make_shared<faces::FileFaceImageLoader>()};
  faces::FaceScanOptions options = faces::scan_runner_new_faces(library, std::move(activity));
  options.after_batch = [library]() { return derived_export_after_pass(library, DerivedKind::Faces); };
  auto scanned = co_await faces::face_scan_job(std::move(options), library, std::move(context), std::move(clusterer), std::move(cancel));
  if (!scanned) co_return make_unexpected(scanned.error().display());
  co_return *scanned;
}

asio::awaitable<Count> face_pass_run(LibraryState& state, FacePassPreparation prepare) {
  std::shared_ptr<Library> library = state.current_library();
  if (!library) co_return make_unexpected(std::string(kNoLibraryOpen));
  bool expected = false;
  // The exchange tests and sets in one step, so of two calls at once only one goes on. The other
  // finds true and answers 0 photos, which is no error.
  if (!state.face_scan_running().compare_exchange_strong(expected, true)) co_return 0u;
  // Made only after the exchange succeeded: a call that was turned away must not clear the flag of
  // the pass that is running.
  RunningFlag running{state.face_scan_running()};
  std::shared_ptr<const BackgroundActivity> activity = state.background_activity();
  // Starts as true when there is nothing to prepare. It is shared, not a plain captured bool,
  // because the lambda cannot change its own copies and every copy of the pass must see the same
  // value.
  auto prepared = std::make_shared<bool>(!prepare);
  MlPass pass = [library, activity, prepare, prepared](const MlJobGuard&, CancelFlag cancel) -> asio::awaitable<Count> {
    // A rescan prepares on its first run only; a second run after the folder came back scans.
    if (!*prepared) {
      *prepared = true;
      // The flag is already set at this point, so the preparation is started once at most, however
      // often the pass runs.
      auto done = co_await prepare(library);
      if (!done) co_return make_unexpected(std::move(done.error()));
    }
    co_return co_await face_pipeline_run(library, activity, std::move(cancel));
  };
  co_return co_await ml_job_run(state, library, JobKind::FaceScan, std::move(pass));
}


}  // namespace quillory
