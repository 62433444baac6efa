#pragma once
// The library module: a library folder and this computer's catalogue of it (open, create, claim,
// offline open, the catalogue schema, settings, leases, shared-file rules, the one SQL helper
// layer in LibraryError). It uses base, platform, observability, compute, db, jobs and the
// thumbnail cache's sizes; every module above the catalogue builds on it.
//
// The handle of an open library that commands receive. Built once by an open, then shared
// between the application state and every running task, and dropped when the last holder lets
// go; the catalogue pool and this process's lock on the catalogue go with it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/compute/asio.h"
#include "core/db/pool.h"
#include "core/library/catalog.h"
#include "core/library/device_context.h"
#include "core/library/device_settings.h"
#include "core/library/library_settings.h"
#include "core/library/manifest.h"
#include "core/library/ml_jobs.h"
#include "core/library/share_link.h"
#include "core/thumbnails/cache/capacity.h"

namespace quillory {

// What the open decides about this computer's thumbnail cache of the library; the cache itself
// is built from these by the thumbnail subsystem.
struct ThumbCacheParams {
  std::filesystem::path folder;  // the thumbnail-cache folder followed by the library UUID
  std::uint64_t capacity_bytes = kThumbCacheDefaultCapacity;
  bool on_network_volume = false;
};

// Counters of the running library, all 0 at open.
struct LibraryCounters {
  std::atomic<std::uint64_t> remote_ops_applied{0};
};

// Why the last run of a sync task failed (its reason's text), until a run succeeds; the sync
// status reports it. The next pull applies what a failed pull left; the next scan looks again
// at the files a scan could not index.
class LastFailure {
 public:
  void record(std::optional<std::string> failure) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
  }
  std::optional<std::string> read() const {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> failure_;
};

// The operation-log sync of an installed library; installing the library starts it.
class SyncLoop;

// Serves the library's thumbnails and face crops, through this computer's cache on a share.
class ThumbStore;

class SyncLoopSlot {
 public:
  std::shared_ptr<SyncLoop> get() const {
    std::lock_guard lock(mutex_);
    return loop_;
  }
  void set(std::shared_ptr<SyncLoop> loop) {
    std::lock_guard lock(mutex_);
    loop_ = std::move(loop);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<SyncLoop> loop_;
};

struct Library {
  std::filesystem::path root;
  bool opened_offline = false;  // opened from the local catalogue because the folder did not answer
  db::Pool pool;
  Manifest manifest;
  DeviceIdentity identity;  // this computer in this library
  std::shared_ptr<DeviceSettings> device_settings;
  std::shared_ptr<LibrarySettings> library_settings;
  ShareLink share_link;
  ThumbCacheParams thumb_cache;
  std::shared_ptr<ThumbStore> thumb_store;  // built by the open from thumb_cache
  std::atomic<std::int64_t> last_sync_ms{0};
  // The value last written to the device setting "sync.synced_at_ms", which is rewritten at most
  // once a minute.
  std::atomic<std::int64_t> last_sync_saved_ms{0};
  std::shared_ptr<const Clock> clock;
  SyncLoopSlot sync_loop;  // empty at open
  LibraryCounters counters;
  LastFailure pull_failure;  // none at open
  LastFailure scan_failure;  // the last sync scan's, none at open
  // Why the library folder failed the last poll of the share (no answer, or an error it
  // returned); none at open and once a poll exchanged with it.
  LastFailure share_failure;
  // The one-time repairs that follow an open are still due (the dimension and media-type
  // backfills skipped by an offline open); going offline clears it, housekeeping reads it.
  std::atomic<bool> repairs_pending{false};
  CatalogLockHold catalog_lock;
  // This computer's running machine-learning jobs on the library and the lease they share.
  std::shared_ptr<MlJobs> ml_jobs = std::make_shared<MlJobs>();

  Library(std::filesystem::path root_path, bool offline, db::Pool catalogue, Manifest library_manifest,
          DeviceIdentity device, std::shared_ptr<const Clock> library_clock, CatalogLockHold lock);

  bool on_network_volume() const { return thumb_cache.on_network_volume; }
};

// This computer's catalogue file of the library (the file its pool opens); no file access.
std::filesystem::path catalog_db_path(const Library& library);

// Whether the library folder answers within 5 s: its manifest is read on a blocking thread and
// must name this library (a folder now holding another library does not answer). Never fails.
asio::awaitable<bool> share_link_probe(const Library& library);
// No answer; going offline also clears the pending repairs.
void share_link_mark_unanswered(Library& library);
void share_link_mark_answered(Library& library, bool caught_up);
LinkState share_link_state(const Library& library);

// The machine-learning lease of an open library: the registry it carries, this computer's
// identity in it and its clock, for the jobs that run on it.
MlLeaseOwner ml_lease_owner(const Library& library);

asio::awaitable<Result<MlAdmission, LibraryError>> ml_lease_acquire(const Library& library,
                                                                    CancelFlag cancel);
asio::awaitable<Result<std::optional<LeaseHolder>, LibraryError>> ml_lease_holder(const Library& library);

// For the scans, to tell a photo that fails to load from a library folder that went away: each
// call probes the folder (at most 5 s) and answers true when it answered; when it did not, the
// registered jobs are stopped first and the answer is false. The callable keeps the library.
using MlShareCheck = std::function<asio::awaitable<bool>()>;
MlShareCheck ml_share_check(std::shared_ptr<Library> library);

}  // namespace quillory
