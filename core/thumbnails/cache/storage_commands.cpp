/*
 * Changes the cache's capacity and fills the cache ahead of time, both through the shared
 * ThumbStore. A capacity change goes through check, save, store, open cache and status in that
 * order, and a refusal or failed save leaves the store and cache as they were. Prefetching turns
 * paths into keys, starts a bounded number of reads and joins the started ones before it returns.
 */
#include "core/thumbnails/cache/storage_commands.h"

#include "core/compute/task.h"
#include "core/observability/log.h"
#include "core/thumbnails/cache/thumb_path.h"

namespace quillory {

namespace {

constexpr std::string_view kLogTarget = "quillory::thumbs";

// A permit that keeps its semaphore alive; the permit goes first.
struct OwnedPermit {
  std::shared_ptr<AsyncSemaphore> semaphore;
  // Members are destroyed in reverse order, so declaring the permit last releases it while the
  // semaphore still exists.
  SemaphorePermit permit;
};

asio::awaitable<void> prefetch_one(std::shared_ptr<ThumbStore> store, std::string key,
                                   [[maybe_unused]] OwnedPermit permit) {
  ShareReadResult read = co_await store->read(key);
  if (!read) log_debug(kLogTarget, "could not prefetch a thumbnail", {{"error", read.error().text()}, {"key", key}});
}

}  // namespace

asio::awaitable<Result<ThumbStorageStatus, std::string>> thumb_storage_capacity_change(
    std::shared_ptr<ThumbStore> store, std::uint64_t capacity_bytes, CapacitySettingWrite save) {
  if (!thumb_cache_capacity_offered(capacity_bytes)) {
    co_return make_unexpected(thumb_cache_capacity_not_offered_text(capacity_bytes));
  }
  auto write = [save, capacity_bytes] { return save(capacity_bytes); };
  TaskResult<Status<std::string>> saved = co_await run_blocking(std::move(write));
  if (!saved) co_return make_unexpected(saved.error().text());
  if (!*saved) co_return make_unexpected(std::move(saved->error()));

  // Stored before disk() is awaited: a cache opened by that call starts with the new capacity, and
  // one already open gets it from set_capacity.
  store->capacity_bytes().store(capacity_bytes);
  std::shared_ptr<ThumbDiskCache> cache = co_await store->disk();
  if (cache) {
    auto apply = [cache, capacity_bytes] { cache->set_capacity(capacity_bytes); };
    TaskResult<void> applied = co_await run_blocking(std::move(apply));
    if (!applied) log_warn(kLogTarget, "could not apply the thumbnail cache's cap", {{"error", applied.error().text()}});
  }
  ThumbStorageStatus status = co_await store->status();
  co_return status;
}

asio::awaitable<void> thumbs_prefetch_paths(std::shared_ptr<ThumbStore> store, std::filesystem::path root,
                                            std::vector<std::string> paths) {
  std::vector<std::string> keys;
  for (const std::string& path : paths) {
    if (std::optional<std::string> key = thumb_path_relative(root, path)) keys.push_back(std::move(*key));
  }
  // fetch_add gives the old value: from 7 this request becomes 8, and a later one raising the
  // counter to 9 ends the loop below.
  const std::uint64_t generation = store->prefetch_generation().fetch_add(1) + 1;
  std::shared_ptr<ThumbDiskCache> cache = co_await store->disk();
  if (!cache) co_return;

  auto semaphore = std::make_shared<AsyncSemaphore>(kPrefetchTasksPerRequest);
  std::vector<Task<void>> started;
  for (std::string& key : keys) {
    SemaphorePermit permit = co_await semaphore->acquire();
    // Checked after the wait for a permit, during which a newer request may have begun.
    if (store->prefetch_generation().load() != generation) break;
    if (cache->contains(key)) continue;
    started.push_back(spawn(prefetch_one(store, std::move(key), OwnedPermit{semaphore, std::move(permit)})));
  }
  for (Task<void>& task : started) {
    TaskResult<void> joined = co_await task.join();
    if (!joined) log_warn(kLogTarget, "a thumbnail prefetch failed", {{"error", joined.error().text()}});
  }
}

}  // namespace quillory
