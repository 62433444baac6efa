#include "core/faces/face_scan_job.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/base/saturating.h"
#include "core/compute/run_background.h"
#include "core/compute/task.h"
#include "core/compute/runtime.h"
#include "core/faces/face_scan_rows.h"
#include "core/faces/processing_status.h"
#include "core/db/sql.h"
#include "core/library/library_paths.h"

namespace quillory::faces {

namespace {

using Count = Result<std::uint32_t, FaceError>;

// Counting reads every live asset (a fifth of a second at a million, against a batch of 32
// photos): between counts the batches' own progress moves the pending count on.
constexpr std::chrono::seconds kRecountEvery{10};

// Runs the catalogue work on a blocking thread with a connection of its own.
template <class F, class R = std::invoke_result_t<F&, db::Connection&>>
asio::awaitable<R> with_connection(const db::Pool& pool, F work) {
  auto job = [pool, work]() mutable -> R {
    auto connection = db::SqlAs<FaceError>::check(pool.acquire());
    if (!connection) return make_unexpected(connection.error());
    return work(connection->get());
  };
  auto ran = co_await run_blocking(std::move(job));
  if (!ran) co_return R(make_unexpected(FaceError::stopped(ran.error().message)));
  co_return std::move(*ran);
}

std::int64_t now_ms(const Library& library) { return db::clamp_to_signed(library.clock->now()); }

// Waits while the interface holds background work back; false when cancelled meanwhile.
asio::awaitable<bool> yield_to_user(const BackgroundActivity& activity, const CancelFlag& cancel) {
  for (;;) {
    if (cancel->load()) co_return false;
    const YieldStatus status = background_yield_check(activity);
    if (!status.paused) co_return !cancel->load();
    std::chrono::steady_clock::duration rest = kYieldCheckInterval;
    if (status.resumes_in) rest = std::min<std::chrono::steady_clock::duration>(*status.resumes_in, rest);
    co_await sleep_for(rest);
  }
}

struct Batch {
  std::uint32_t done = 0;
  bool stopped = false;  // cancelled, or the library folder went away
};

class ScanRun {
 public:
  ScanRun(FaceScanOptions options, std::shared_ptr<Library> library, AnalysisContext context,
          std::shared_ptr<SharedClusterer> clusterer, CancelFlag cancel)
      : options_(std::move(options)),
        library_(std::move(library)),
        context_(std::move(context)),
        clusterer_(std::move(clusterer)),
        cancel_(std::move(cancel)) {}

  asio::awaitable<Count> run() {
    std::uint32_t finished = 0;
    std::optional<PendingCounts> counts;
    std::chrono::steady_clock::time_point counted_at;
    for (;;) {
      // Counted afresh now and then, and before a batch could reach photos newer than the count
      // (a batch takes the oldest first): photos imported meanwhile join the count before the
      // progress could pass its total.
      const auto now = std::chrono::steady_clock::now();
      if (!counts || counts->pending < options_.batch || now - counted_at >= kRecountEvery) {
        auto counted = co_await with_connection(library_->pool, [](db::Connection& c) { return face_pending_counts(c); });
        if (!counted) co_return make_unexpected(std::move(counted.error()));
        counts = *counted;
        counted_at = now;
      }
      const std::uint32_t done_at_start = counts->total > counts->pending ? counts->total - counts->pending : 0;
      const std::optional<std::int64_t> last_run = face_processing_status_read(*library_).last_run_unix_ms;
      (void)face_processing_status_store(*library_, {ProcessingPhase::scanning(done_at_start, counts->total), last_run});
      if (counts->pending == 0) break;

      auto batch = co_await run_batch(done_at_start, counts->total, last_run);
      if (!batch) co_return make_unexpected(std::move(batch.error()));
      finished = saturating_add(finished, batch->done);
      if (options_.after_batch) {
        co_await options_.after_batch();
      }
      if (cancel_->load()) {
        (void)face_processing_status_write(*library_, ProcessingPhase::idle());
        co_return finished;
      }
      if (batch->done == 0) break;
      counts->pending -= std::min(counts->pending, batch->done);
      co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    }
    const auto ended = static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::system_clock::now().time_since_epoch())
                                                     .count());
    (void)face_processing_status_store(*library_, {ProcessingPhase::idle(), std::max<std::int64_t>(0, ended)});
    co_return finished;
  }

 private:
  asio::awaitable<Result<Batch, FaceError>> run_batch(std::uint32_t done_at_start, std::uint32_t total,
                                                      std::optional<std::int64_t> last_run) {
    const std::int64_t started_ms = now_ms(*library_);
    const std::uint32_t limit = options_.batch;
    asio::awaitable<Result<std::vector<PendingPhoto>, FaceError>> reading =
        with_connection(library_->pool, [limit](db::Connection& c) { return face_pending_batch(c, limit); });
    auto photos = co_await std::move(reading);
    if (!photos) co_return make_unexpected(std::move(photos.error()));
    Batch batch;
    if (photos->empty()) co_return batch;
    std::optional<std::chrono::steady_clock::time_point> last_save;
    for (const PendingPhoto& photo : *photos) {
      asio::awaitable<bool> yielding = yield_to_user(*options_.activity, cancel_);
      const bool turn = co_await std::move(yielding);
      if (!turn) {
        batch.stopped = true;
        break;
      }
      auto outcome = co_await finish_photo(photo, started_ms);
      if (!outcome) co_return make_unexpected(std::move(outcome.error()));
      if (!*outcome) {
        batch.stopped = true;
        break;
      }
      ++batch.done;
      const auto now = std::chrono::steady_clock::now();
      if (!last_save || now - *last_save >= std::chrono::seconds(1)) {
        last_save = now;
        (void)face_processing_status_store(
            *library_, {ProcessingPhase::scanning(saturating_add(done_at_start, batch.done), total), last_run});
      }
      if (options_.cluster_every != 0 && batch.done % options_.cluster_every == 0) {
        auto clustered = co_await face_clusters_persist(library_->pool, clusterer_, started_ms);
        if (!clustered) co_return make_unexpected(std::move(clustered.error()));
      }
    }
    auto clustered = co_await face_clusters_persist(library_->pool, clusterer_, started_ms);
    if (!clustered) co_return make_unexpected(std::move(clustered.error()));
    co_return batch;
  }

  // True when the photo received a status; false when its file could not be read because the
  // library folder went away (it stays pending and the batch stops).
  asio::awaitable<Result<bool, FaceError>> finish_photo(const PendingPhoto& photo, std::int64_t started_ms) {
    const Uuid asset = photo.asset_id;
    Result<std::vector<DetectedFace>, FaceError> analysed = make_unexpected(FaceError::stopped(""));
    auto path = library_path_resolve_checked(options_.root, photo.stored_path);
    if (path) {
      asio::awaitable<Result<std::vector<DetectedFace>, FaceError>> analysing = analyse(AnalysisRequest{path->string(), options_.root, asset,
                                                                          options_.min_face_px, options_.min_score,
                                                                          options_.pose_tolerance, photo.content_hash});
      analysed = co_await std::move(analysing);
    } else {
      analysed = make_unexpected(FaceError::decode(asset, path.error().message()));
    }
    if (analysed) {
      std::vector<DetectedFace> faces = std::move(*analysed);
      asio::awaitable<Result<bool, FaceError>> storing =
          with_connection(library_->pool, [asset, faces, started_ms](db::Connection& c) {
            return face_photo_store(c, asset, faces, started_ms);
          });
      auto stored = co_await std::move(storing);
      if (!stored) co_return make_unexpected(std::move(stored.error()));
      if (!*stored) co_return true;  // finished elsewhere: its faces are not this pass's
      AsyncMutexGuard guard = co_await clusterer_->lock.lock();
      for (const DetectedFace& face : faces) {
        if (auto added = clusterer_add(clusterer_->clusterer, face.id, face.embedding); !added) {
          co_return make_unexpected(
              FaceError::embedder(InferenceError{InferenceError::Kind::Inference, added.error()}.display()));
        }
      }
      co_return true;
    }
    const FaceError::Kind kind = analysed.error().kind;
    if (kind == FaceError::Kind::Database || kind == FaceError::Kind::FaceVec || kind == FaceError::Kind::Io) {
      co_return make_unexpected(std::move(analysed.error()));
    }
    std::string_view status = scan_status::kProcessingFailed;
    if (kind == FaceError::Kind::Decode) {
      asio::awaitable<bool> checking = options_.share_check();
      const bool answered = co_await std::move(checking);
      if (!answered) co_return false;
      status = scan_status::kDecodeFailed;
    }
    asio::awaitable<Status<FaceError>> marking = with_connection(
        library_->pool, [asset, status](db::Connection& c) { return face_scan_status_set(c, asset, status); });
    auto marked = co_await std::move(marking);
    if (!marked) co_return make_unexpected(std::move(marked.error()));
    co_return true;
  }

  asio::awaitable<Result<std::vector<DetectedFace>, FaceError>> analyse(AnalysisRequest request) {
    auto job = [context = context_, request = std::move(request)] { return face_analyze_image(context, request); };
    auto ran = co_await compute_run_background(std::move(job));
    if (!ran) co_return make_unexpected(FaceError::stopped(ran.error().text()));
    co_return std::move(*ran);
  }

  FaceScanOptions options_;
  std::shared_ptr<Library> library_;
  AnalysisContext context_;
  std::shared_ptr<SharedClusterer> clusterer_;
  CancelFlag cancel_;
};

}  // namespace


FaceScanOptions scan_runner_new_faces(std::shared_ptr<Library> library, std::shared_ptr<const BackgroundActivity> activity) {
  FaceScanOptions options;
  options.root = library->root;
  options.activity = std::move(activity);
  options.share_check = ml_share_check(std::move(library));
  return options;
}

asio::awaitable<Result<std::uint32_t, FaceError>> face_clusters_persist(db::Pool pool,
                                                                        std::shared_ptr<SharedClusterer> clusterer,
                                                                        std::int64_t now_ms) {
  // Merges and the user's choices made since the last write, possibly hours ago, count first.
  auto view = co_await with_connection(pool, [](db::Connection& c) { return face_catalogue_view_read(c); });
  if (!view) co_return make_unexpected(std::move(view.error()));
  std::vector<ClusterAssignment> assignments;
  {
    AsyncMutexGuard guard = co_await clusterer->lock.lock();
    clusterer_refresh(clusterer->clusterer, *view);
    clusterer_cluster_pending(clusterer->clusterer);
    assignments = clusterer->clusterer.assignments;
  }
  if (assignments.empty()) co_return 0u;
  asio::awaitable<Result<std::uint32_t, FaceError>> writing =
      with_connection(pool, [assignments, now_ms](db::Connection& c) { return face_assignments_write(c, assignments, now_ms); });
  auto written = co_await std::move(writing);
  if (!written) co_return make_unexpected(std::move(written.error()));
  // Only what committed leaves the queue; what a failed write held is tried again next time.
  {
    AsyncMutexGuard guard = co_await clusterer->lock.lock();
    auto& queue = clusterer->clusterer.assignments;
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(std::min(assignments.size(), queue.size())));
  }
  co_return *written;
}

asio::awaitable<Result<std::uint32_t, FaceError>> face_scan_job(FaceScanOptions options, std::shared_ptr<Library> library,
                                                                AnalysisContext context,
                                                                std::shared_ptr<SharedClusterer> clusterer,
                                                                CancelFlag cancel) {
  ScanRun run(std::move(options), std::move(library), std::move(context), std::move(clusterer), std::move(cancel));
  co_return co_await run.run();
}


}  // namespace quillory::faces
