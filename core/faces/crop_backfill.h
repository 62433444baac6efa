#pragma once
// Writing the crops that are missing (found by face, grouped by photo, trashed and missing photos
// included since their crops are shown too): each photo concerned is decoded once, at the size its
// faces need, and its crops are written; progress is reported after every photo. The job gives
// way to the user as other background jobs do and stops between photos when cancelled.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"
#include "core/db/pool.h"
#include "core/faces/face_crop_file.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/cancel_flag.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

struct CropBackfillEvent {
  struct Started {
    std::uint32_t total;
  };
  struct Progress {
    std::uint32_t done;
    std::uint32_t total;
  };
  struct Finished {
    std::uint32_t generated;
    bool cancelled;
  };
  struct Failed {
    std::string message;
  };
  std::variant<Started, Progress, Finished, Failed> value;
};

// {"type": "started", "total": n}, "progress" {done, total}, "finished" {generated, cancelled},
// "failed" {message}.
Json crop_backfill_event_json(const CropBackfillEvent& event);

using CropBackfillSink = std::function<void(const CropBackfillEvent&)>;

// The number of selected faces that have a crop when their photo is done; the selection's error
// text (after a "failed" event) when the faces cannot be read. `activity` may be null: then
// nothing pauses. The sink gets "started" first and "finished" last.
asio::awaitable<Result<std::uint32_t, std::string>> face_crops_backfill(std::shared_ptr<Library> library,
                                                                      CancelFlag cancel,
                                                                      std::shared_ptr<BackgroundActivity> activity,
                                                                      CropBackfillSink sink);

struct CropFace {
  Uuid face;
  FaceBox box;
};

struct CropAsset {
  Uuid asset;
  ContentHash hash;
  std::vector<CropFace> faces;  // by face id, never empty
};

// Photos by asset id. A face whose photo's hash is not 32 bytes is left out; a stored id that
// is not a UUID, or a value of the wrong type, fails the whole selection.
Result<std::vector<CropAsset>, LibraryError> faces_missing_crops(const db::Pool& pool,
                                                                 const std::filesystem::path& root);

// The long edge to decode the photo at so that every one of its crops keeps its full size.
std::uint32_t crop_asset_decode_edge(const CropAsset& asset);

}  // namespace quillory
