/*
 * Keeps a byte-bounded folder of files together with an in-memory index that decides which file
 * leaves next. Opening scans the folder and records the files from oldest to newest, so use
 * numbers restart in the order the last-write times give. A hit reads the file, then moves its key
 * to the newest end of the index and renews the file's time; a write puts the file in place before
 * it is indexed. The index hands back evicted keys and touches no file itself: the cache deletes
 * those files after releasing its lock.
 */
#include "core/thumbnails/cache/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

#include "core/base/path_text.h"
#include "core/base/uuid.h"
#include "core/observability/log.h"
#include "platform/files.h"

namespace quillory {

namespace {

constexpr std::string_view kLogTarget = "quillory::thumb_cache";

// Drawn once per process and then fixed, since a seed that changed would make the keys already in
// the map unfindable.
std::uint64_t process_hash_seed() {
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return seed;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

struct ScannedFile {
  std::string key;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
};

// One open of the folder and one fstatat per entry, relative to the open folder.
Status<IoError> scan_folder(const std::filesystem::path& folder, const std::string& prefix,
                            std::vector<ScannedFile>& out) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return make_unexpected(IoError::from_errno(errno));
  const int dir_fd = ::dirfd(listing);
  std::vector<std::pair<std::string, std::string>> subfolders;  // name, key
  // readdir returns null both at the end and on failure; errno, cleared before each call, tells
  // the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view raw(entry->d_name);
    if (raw == "." || raw == "..") continue;
    const std::string name = utf8_lossy(raw);
    const std::string key = prefix.empty() ? name : prefix + "/" + name;
    struct stat info {};
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      const int err = errno;
      ::closedir(listing);
      return make_unexpected(IoError::from_errno(err));
    }
    if (S_ISDIR(info.st_mode)) {
      subfolders.emplace_back(std::string(raw), key);
    } else if (name.find(".tmp-") != std::string::npos) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    } else {
      out.push_back({key, static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec});
    }
    errno = 0;
  }
  const int read_error = errno;
  ::closedir(listing);
  if (read_error != 0) return make_unexpected(IoError::from_errno(read_error));
  // Subfolders are walked after the listing is closed, so a deep tree holds no more than one
  // folder descriptor open.
  for (const auto& [name, key] : subfolders) {
    if (Status<IoError> walked = scan_folder(folder / name, key, out); !walked) return walked;
  }
  return {};
}

// A hit's file gets the current time as its last-write time, so recency survives the session.
Status<IoError> mark_used(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return make_unexpected(IoError::from_errno(errno));
  const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  const int rc = ::futimens(fd, times);
  const int err = errno;
  ::close(fd);
  if (rc != 0) return make_unexpected(IoError::from_errno(err));
  return {};
}

}  // namespace

std::size_t CacheIndex::SeededHash::operator()(std::string_view key) const noexcept {
  std::uint64_t h = std::hash<std::string_view>{}(key) ^ process_hash_seed();
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

bool CacheIndex::contains(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void CacheIndex::touch(std::string_view key) {
  ++next_use_;
  auto found = entries_.find(key);
  if (found == entries_.end()) return;
  // Every held key has exactly one node in order_, filed under its last_use, so the old node goes
  // before the new number is stored.
  order_.erase(found->second.last_use);
  order_.emplace(next_use_, found->first);
  found->second.last_use = next_use_;
}

void CacheIndex::remove(std::string_view key) {
  auto found = entries_.find(key);
  if (found == entries_.end()) return;
  used_bytes_ -= found->second.size_bytes;
  order_.erase(found->second.last_use);
  entries_.erase(found);
}

void CacheIndex::evict(std::uint64_t extra, std::vector<std::string>& evicted) {
  // With a capacity of 100, 90 bytes used and 20 to add, 110 is too much; dropping an oldest entry
  // of 30 leaves 60, and 80 fits. An empty order_ ends the loop even when the sum is still too
  // large.
  while (used_bytes_ + extra > capacity_bytes_ && !order_.empty()) {
    // A copy, because remove erases the node that owns this string.
    std::string key = order_.begin()->second;
    remove(key);
    evicted.push_back(std::move(key));
  }
}

std::vector<std::string> CacheIndex::insert(const std::string& key, std::uint64_t size) {
  // Taking out the old entry first keeps its size from counting twice and its key out of the
  // evicted list, whose files get deleted.
  remove(key);
  // A size equal to the capacity still fits, once everything else is evicted. A larger one is
  // returned as evicted, so that record deletes the file already in place.
  if (capacity_bytes_ < size) return {key};
  std::vector<std::string> evicted;
  evict(size, evicted);
  ++next_use_;
  entries_.emplace(key, Entry{size, next_use_});
  order_.emplace(next_use_, key);
  used_bytes_ += size;
  return evicted;
}

std::vector<std::string> CacheIndex::set_capacity(std::uint64_t capacity_bytes) {
  capacity_bytes_ = capacity_bytes;
  std::vector<std::string> evicted;
  evict(0, evicted);
  return evicted;
}

std::vector<std::string> CacheIndex::keys_by_recency() const {
  std::vector<std::string> keys;
  keys.reserve(order_.size());
  for (const auto& [use, key] : order_) keys.push_back(key);
  return keys;
}

ThumbDiskCache::ThumbDiskCache(std::filesystem::path dir, std::uint64_t capacity_bytes)
    : dir_(std::move(dir)), index_(capacity_bytes) {}

// The key a/b/c.jpg gives dir_/a/b/c.jpg, the last component running to the end of the key; an
// empty key gives dir_ itself.
std::filesystem::path ThumbDiskCache::file_path(std::string_view key) const {
  std::filesystem::path path = dir_;
  while (!key.empty()) {
    const std::size_t slash = key.find('/');
    path /= key.substr(0, slash);
    if (slash == std::string_view::npos) break;
    key.remove_prefix(slash + 1);
  }
  return path;
}

bool ThumbDiskCache::contains(std::string_view key) const {
  NamedMutex::Guard guard(lock_);
  return index_.contains(key);
}

std::uint64_t ThumbDiskCache::used_bytes() const {
  NamedMutex::Guard guard(lock_);
  return index_.used_bytes();
}

void ThumbDiskCache::delete_files(const std::vector<std::string>& keys) const {
  for (const std::string& key : keys) remove_quietly(file_path(key));
}

void ThumbDiskCache::record(const std::string& key, std::uint64_t size) {
  std::vector<std::string> evicted;
  {
    NamedMutex::Guard guard(lock_);
    evicted = index_.insert(key, size);
  }
  delete_files(evicted);
}

std::optional<std::string> ThumbDiskCache::get(std::string_view key) {
  if (!contains(key)) return std::nullopt;
  const std::filesystem::path path = file_path(key);
  Result<std::string, IoError> bytes = platform::read_file(path);
  // An unreadable or empty file counts as a miss: file and entry both go, so contains stops
  // answering for the key and prefetching no longer skips it.
  if (!bytes || bytes->empty()) {
    remove_quietly(path);
    NamedMutex::Guard guard(lock_);
    index_.remove(key);
    return std::nullopt;
  }
  {
    NamedMutex::Guard guard(lock_);
    index_.touch(key);
  }
  if (Status<IoError> marked = mark_used(path); !marked) {
    log_debug(kLogTarget, "could not mark a cached file as used",
              {{"error", marked.error().text()}, {"path", path_text(path)}});
  }
  return std::move(*bytes);
}

void ThumbDiskCache::put(const std::string& key, std::string_view bytes) {
  const std::filesystem::path final_path = file_path(key);
  // The bytes go to a uniquely named file beside the target and are then renamed over it, so a
  // reader meets the old file or the complete new one. The .tmp- in the name lets scan_folder
  // delete a left-over at the next open.
  std::filesystem::path tmp = final_path;
  tmp += ".tmp-" + Uuid::new_v4().to_string();
  std::error_code ec;
  std::filesystem::create_directories(final_path.parent_path(), ec);
  std::string failure;
  if (ec) {
    failure = ec.message();
  } else if (Status<IoError> written = platform::write_new_file(tmp, bytes); !written) {
    failure = written.error().text();
  } else {
    std::filesystem::rename(tmp, final_path, ec);
    if (ec) failure = ec.message();
  }
  if (!failure.empty()) {
    remove_quietly(tmp);
    log_warn(kLogTarget, "could not fill the thumbnail cache", {{"error", failure}, {"path", path_text(final_path)}});
    return;
  }
  // Last, because record may delete this very file when it exceeds the capacity.
  record(key, bytes.size());
}

void ThumbDiskCache::set_capacity(std::uint64_t capacity_bytes) {
  std::vector<std::string> evicted;
  {
    NamedMutex::Guard guard(lock_);
    evicted = index_.set_capacity(capacity_bytes);
  }
  delete_files(evicted);
}

Result<std::shared_ptr<ThumbDiskCache>, IoError> thumb_disk_cache_open(const std::filesystem::path& dir,
                                                                       std::uint64_t capacity_bytes) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return make_unexpected(IoError::from_code(ec));
  std::vector<ScannedFile> files;
  if (Status<IoError> scanned = scan_folder(dir, "", files); !scanned) return make_unexpected(scanned.error());
  // Recording oldest first gives the oldest file the lowest use number. With a capacity of 100, an
  // old file of 60 and a newer one of 50 make 110, so the old one is deleted.
  std::stable_sort(files.begin(), files.end(),
                   [](const ScannedFile& a, const ScannedFile& b) { return a.modified_ns < b.modified_ns; });
  auto cache = std::make_shared<ThumbDiskCache>(dir, capacity_bytes);
  for (const ScannedFile& file : files) cache->record(file.key, file.size);
  return cache;
}

}  // namespace quillory
