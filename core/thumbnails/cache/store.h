#pragma once
// The thumbnails' cache module keeps the thumbnail files of an open library, answering from this
// computer's cache for a library on a network volume; it knows nothing of the catalogue and uses
// only base, platform, observability and compute.
//
// The thumbnail store of one open library: for a library on a network volume it answers from
// this computer's cache and fills the cache from the share (at most 4 share reads of misses at
// once); for a local library every read goes straight to the library's .quillory folder.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/base/io_error.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/compute/async_semaphore.h"
#include "core/thumbnails/cache/capacity.h"
#include "core/thumbnails/cache/disk.h"

namespace quillory {

inline constexpr std::size_t kThumbStoreFillPermits = 4;

class ShareReader {
 public:
  virtual ~ShareReader() = default;
  // The whole file; an IoError of kind not found when it is not there.
  virtual Result<std::string, IoError> read(const std::filesystem::path& path) const = 0;
};

// Reads the file from the file system in one call, only when it lies below `folder` on its real
// path: a link planted in the shared folder must not serve a file from elsewhere.
class FsShareReader final : public ShareReader {
 public:
  explicit FsShareReader(std::filesystem::path folder) : folder_(std::move(folder)) {}
  Result<std::string, IoError> read(const std::filesystem::path& path) const override;

 private:
  std::filesystem::path folder_;
};

struct ShareReadError {
  enum class Kind { NotOnShare, ReadFailed };
  Kind kind = Kind::ReadFailed;
  IoError error;  // ReadFailed only

  bool not_on_share() const { return kind == Kind::NotOnShare; }
  // "this file is not on the share" or "reading from the share failed: <error>".
  std::string text() const;
};

struct ThumbStorageStatus {
  bool on_network = false;
  std::uint64_t used_bytes = 0;
  std::uint64_t capacity_bytes = 0;
};
// {"volume_kind", "used_bytes", "capacity_bytes", "capacity_options_bytes"} in that order.
Json thumb_storage_status_json(const ThumbStorageStatus& status);

using ShareReadResult = Result<std::string, ShareReadError>;

class ThumbStore {
 public:
  // Touches no file.
  ThumbStore(const std::filesystem::path& library_root, std::filesystem::path cache_dir, std::uint64_t capacity_bytes,
             bool on_network, std::shared_ptr<const ShareReader> reader);
  ThumbStore(const ThumbStore&) = delete;
  ThumbStore& operator=(const ThumbStore&) = delete;

  bool on_network() const { return on_network_; }
  const std::filesystem::path& cache_dir() const { return cache_dir_; }
  std::atomic<std::uint64_t>& capacity_bytes() { return capacity_bytes_; }
  std::atomic<std::uint64_t>& prefetch_generation() { return prefetch_generation_; }

  // The local cache, opened by the first call (later calls share its outcome); none for a
  // local library or when the open failed, which is not retried.
  asio::awaitable<std::shared_ptr<ThumbDiskCache>> disk();
  // From the cache, else from the share (then written into the cache).
  asio::awaitable<ShareReadResult> read(std::string key);
  // One of the 4 fill permits for a network library (waiting while all are taken); none for a
  // local one.
  asio::awaitable<std::optional<SemaphorePermit>> fill_permit();
  // The share only.
  asio::awaitable<ShareReadResult> fetch(std::string key);
  asio::awaitable<ThumbStorageStatus> status();

 private:
  std::filesystem::path meta_dir_;
  std::filesystem::path cache_dir_;
  std::shared_ptr<const ShareReader> reader_;
  AsyncSemaphore fill_permits_{kThumbStoreFillPermits};
  std::atomic<std::uint64_t> capacity_bytes_;
  AsyncMutex disk_open_;
  std::optional<std::shared_ptr<ThumbDiskCache>> disk_;  // set once, under disk_open_
  std::atomic<bool> disk_settled_{false};
  std::atomic<std::uint64_t> prefetch_generation_{0};
  bool on_network_;
};

// The store of a library whose cache folder, capacity and volume kind the open decided.
std::shared_ptr<ThumbStore> thumb_store_new(const std::filesystem::path& library_root,
                                            const std::filesystem::path& cache_dir, std::uint64_t capacity_bytes,
                                            bool on_network);

}  // namespace quillory
