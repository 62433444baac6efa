/*
 * Serves thumbnail bytes by key from the library's folder, with a local disk cache in front when
 * the library is on a network volume. A read asks disk() for the cache, tries it, and on a miss
 * fetches from the share under a fill permit, then writes the bytes into the cache and returns
 * them. Without a cache the read goes directly to fetch, with no permit taken. File work runs
 * through run_blocking, whose own failure is handled apart from that of the job inside it.
 */
#include "core/thumbnails/cache/store.h"

#include <system_error>

#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/observability/log.h"
#include "platform/files.h"

namespace quillory {

namespace {

constexpr std::string_view kLogTarget = "quillory::thumb_cache";

ShareReadError read_failed(IoError error) { return {ShareReadError::Kind::ReadFailed, std::move(error)}; }

}  // namespace

Result<std::string, IoError> FsShareReader::read(const std::filesystem::path& path) const {
  // Thumbnails are tens of kilobytes; a file on the share far beyond that is refused unread.
  constexpr std::size_t kShareThumbMaxBytes = 32 << 20;
  return platform::read_file_below(folder_, path, kShareThumbMaxBytes);
}

std::string ShareReadError::text() const {
  if (kind == Kind::NotOnShare) return "this file is not on the share";
  return "reading from the share failed: " + error.text();
}

Json thumb_storage_status_json(const ThumbStorageStatus& status) {
  Json json = Json::object();
  json["volume_kind"] = status.on_network ? "network" : "local";
  json["used_bytes"] = status.used_bytes;
  json["capacity_bytes"] = status.capacity_bytes;
  json["capacity_options_bytes"] = Json::array();
  for (std::uint64_t option : kThumbCacheOfferedSizes) json["capacity_options_bytes"].push_back(option);
  return json;
}

ThumbStore::ThumbStore(const std::filesystem::path& library_root, std::filesystem::path cache_dir,
                       std::uint64_t capacity_bytes, bool on_network, std::shared_ptr<const ShareReader> reader)
    : meta_dir_(library_root / ".quillory"),
      cache_dir_(std::move(cache_dir)),
      reader_(std::move(reader)),
      capacity_bytes_(capacity_bytes),
      on_network_(on_network) {}

asio::awaitable<std::shared_ptr<ThumbDiskCache>> ThumbStore::disk() {
  if (!on_network_) co_return nullptr;
  // The flag is raised after disk_ is set, and the acquire here pairs with that release, so a
  // caller that sees true can read disk_ without the lock.
  if (disk_settled_.load(std::memory_order_acquire)) co_return *disk_;
  AsyncMutexGuard guard = co_await disk_open_.lock();
  // Checked again under the lock, since another caller may have finished opening during the wait.
  if (!disk_) {
    const std::uint64_t capacity = capacity_bytes_.load();
    std::filesystem::path dir = cache_dir_;
    auto open = [dir, capacity] { return thumb_disk_cache_open(dir, capacity); };
    TaskResult<Result<std::shared_ptr<ThumbDiskCache>, IoError>> opened = co_await run_blocking(std::move(open));
    std::shared_ptr<ThumbDiskCache> cache;
    if (opened && *opened) {
      cache = std::move(**opened);
    } else {
      const std::string error = opened ? opened->error().text() : opened.error().text();
      log_warn(kLogTarget, "could not open the thumbnail cache", {{"error", error}, {"dir", path_text(cache_dir_)}});
    }
    // A failed open stores a null pointer: the outer optional then says the attempt was made, so
    // later calls return null and reads use the share.
    disk_.emplace(std::move(cache));
    disk_settled_.store(true, std::memory_order_release);
  }
  co_return *disk_;
}

asio::awaitable<std::optional<SemaphorePermit>> ThumbStore::fill_permit() {
  if (!on_network_) co_return std::nullopt;
  co_return co_await fill_permits_.acquire();
}

asio::awaitable<ShareReadResult> ThumbStore::fetch(std::string key) {
  std::filesystem::path path = meta_dir_;
  for (std::string_view rest = key; !rest.empty();) {
    const std::size_t slash = rest.find('/');
    path /= rest.substr(0, slash);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // The blocking job gets its own hold on the reader and its own copy of the path, so it does not
  // depend on this store.
  std::shared_ptr<const ShareReader> reader = reader_;
  auto read_file = [reader, path] { return reader->read(path); };
  TaskResult<Result<std::string, IoError>> read = co_await run_blocking(std::move(read_file));
  if (!read) co_return make_unexpected(read_failed(IoError::with_message(std::errc::io_error, read.error().text())));
  if (!*read) {
    if (read->error().is_not_found()) co_return make_unexpected(ShareReadError{ShareReadError::Kind::NotOnShare, {}});
    co_return make_unexpected(read_failed(std::move(read->error())));
  }
  // Refused here so that read does not cache an empty file, which ThumbDiskCache::get would
  // discard as a miss anyway.
  if ((*read)->empty()) {
    co_return make_unexpected(
        read_failed(IoError::with_message(std::errc::io_error, "the file on the share is empty")));
  }
  co_return std::move(**read);
}

asio::awaitable<ShareReadResult> ThumbStore::read(std::string key) {
  std::shared_ptr<ThumbDiskCache> cache = co_await disk();
  if (!cache) {
    ShareReadResult direct = co_await fetch(std::move(key));
    co_return direct;
  }
  auto get = [cache, key] { return cache->get(key); };
  TaskResult<std::optional<std::string>> hit = co_await run_blocking(std::move(get));
  // A get job that failed counts as a miss and falls through to the share.
  if (hit && *hit) co_return std::move(**hit);

  ShareReadResult fetched = make_unexpected(ShareReadError{});
  {
    // The inner scope gives the permit back before the cache is written, so local disk work does
    // not hold up other share reads.
    std::optional<SemaphorePermit> permit = co_await fill_permit();
    fetched = co_await fetch(key);
  }
  if (!fetched) co_return fetched;
  // The job takes a copy of the bytes, as the originals are still returned below, even when the
  // write into the cache fails.
  auto put_job = [cache, key, bytes = *fetched] { cache->put(key, bytes); };
  TaskResult<void> put = co_await run_blocking(std::move(put_job));
  if (!put) log_warn(kLogTarget, "could not fill the thumbnail cache", {{"error", put.error().text()}});
  co_return fetched;
}

asio::awaitable<ThumbStorageStatus> ThumbStore::status() {
  std::shared_ptr<ThumbDiskCache> cache = co_await disk();
  co_return ThumbStorageStatus{on_network_, cache ? cache->used_bytes() : 0, capacity_bytes_.load()};
}

std::shared_ptr<ThumbStore> thumb_store_new(const std::filesystem::path& library_root,
                                            const std::filesystem::path& cache_dir, std::uint64_t capacity_bytes,
                                            bool on_network) {
  return std::make_shared<ThumbStore>(library_root, cache_dir, capacity_bytes, on_network,
                                      std::make_shared<FsShareReader>(library_root / ".quillory"));
}

}  // namespace quillory
