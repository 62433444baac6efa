#pragma once
// The faces module: finding faces in photos (detection, alignment, embedding), their crop files,
// the face pass that stores them and clusters them into people. It uses the catalogue, the
// person graph, the op log, decoding, EXIF, the model runtime, thumbnails, actions and the
// derived results' rows.
//
// The face pass over the catalogue: pending photos in batches, each analysed on the background
// pool one at a time, its faces stored and offered to the clusterer, its status set; clustering
// writes its decisions at the end of every batch, and the progress record follows along.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/faces/clusterer.h"
#include "core/faces/face_analyze.h"
#include "core/faces/face_error.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/cancel_flag.h"
#include "core/library/library.h"

namespace quillory::faces {

struct FaceScanOptions {
  std::filesystem::path root;
  std::shared_ptr<const BackgroundActivity> activity;
  // Asked when a photo cannot be read or decoded: does the library folder still answer?
  MlShareCheck share_check;
  std::uint32_t batch = 32;
  float min_face_px = 60.0f;
  float min_score = 0.6f;
  float pose_tolerance = 0.6f;
  std::uint32_t cluster_every = 64;  // clustering within a batch too, every so many photos (0: never)
  // After every batch: the batch's results published for the other computers.
  std::function<asio::awaitable<void>()> after_batch;
};

FaceScanOptions scan_runner_new_faces(std::shared_ptr<Library> library, std::shared_ptr<const BackgroundActivity> activity);

// Follows the catalogue's merges and the user's choices, links what waits and writes the queued
// assignments in one transaction; they leave the queue only once it committed. The number written.
asio::awaitable<Result<std::uint32_t, FaceError>> face_clusters_persist(db::Pool pool,
                                                                        std::shared_ptr<SharedClusterer> clusterer,
                                                                        std::int64_t now_ms);

// The photos that received a status over all batches. A set cancel flag ends the job after the
// photo in hand, as a success.
asio::awaitable<Result<std::uint32_t, FaceError>> face_scan_job(FaceScanOptions options, std::shared_ptr<Library> library,
                                                                AnalysisContext context,
                                                                std::shared_ptr<SharedClusterer> clusterer,
                                                                CancelFlag cancel);

}  // namespace quillory::faces
