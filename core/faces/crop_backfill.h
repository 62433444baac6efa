#pragma once
// Writing the crops that are missing: each photo concerned is decoded once, at the size its
// faces need, and its crops are written; progress is reported after every photo. The job gives
// way to the user as other background jobs do and stops between photos when cancelled.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/cancel_flag.h"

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

}  // namespace quillory
