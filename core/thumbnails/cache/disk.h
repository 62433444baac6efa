#pragma once
// This computer's copy of the thumbnails and face crops of a library on a network share: a
// folder mirroring the layout below .quillory, bounded in bytes, the least recently used file
// leaving first. The index lives in memory only; it is rebuilt from the folder at every open,
// recency surviving in the files' last-write times.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/named_lock.h"
#include "core/base/result.h"

namespace quillory {

// Keys are relative paths below .quillory with "/" separators and plain name components.
class CacheIndex {
 public:
  explicit CacheIndex(std::uint64_t capacity_bytes) : capacity_bytes_(capacity_bytes) {}

  bool contains(std::string_view key) const;
  // Makes the key the most recently used; a key not held is left out (the counter still moves).
  void touch(std::string_view key);
  void remove(std::string_view key);
  // Inserts or replaces the key and gives the keys evicted to make room, in eviction order. A
  // file larger than the capacity is not held: it is its own only evicted key.
  std::vector<std::string> insert(const std::string& key, std::uint64_t size);
  // Sets the capacity and gives the keys evicted to fit within it.
  std::vector<std::string> set_capacity(std::uint64_t capacity_bytes);

  std::uint64_t used_bytes() const { return used_bytes_; }
  std::uint64_t capacity_bytes() const { return capacity_bytes_; }
  std::size_t size() const { return entries_.size(); }
  // The keys from least to most recently used.
  std::vector<std::string> keys_by_recency() const;

 private:
  struct SeededHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept;
  };
  struct Entry {
    std::uint64_t size_bytes = 0;
    std::uint64_t last_use = 0;
  };

  void evict(std::uint64_t extra, std::vector<std::string>& evicted);

  std::unordered_map<std::string, Entry, SeededHash, std::equal_to<>> entries_;
  std::map<std::uint64_t, std::string> order_;  // last_use to key
  std::uint64_t capacity_bytes_;
  std::uint64_t used_bytes_ = 0;
  std::uint64_t next_use_ = 0;
};

class ThumbDiskCache {
 public:
  ThumbDiskCache(std::filesystem::path dir, std::uint64_t capacity_bytes);

  const std::filesystem::path& dir() const { return dir_; }
  // The cached file of the key (the cache folder followed by the key's components).
  std::filesystem::path file_path(std::string_view key) const;

  // Index look-ups only; never touch a file.
  bool contains(std::string_view key) const;
  std::uint64_t used_bytes() const;

  // These block on file work; callers run them on the blocking pool.
  std::optional<std::string> get(std::string_view key);
  void put(const std::string& key, std::string_view bytes);
  void set_capacity(std::uint64_t capacity_bytes);
  // Indexes a file already in place, deleting the files it evicts.
  void record(const std::string& key, std::uint64_t size);

 private:
  void delete_files(const std::vector<std::string>& keys) const;

  std::filesystem::path dir_;
  mutable NamedMutex lock_{"cache index lock"};
  CacheIndex index_;  // guarded by lock_
};

// Creates the folder, deletes left-over temporary files (".tmp-" in the name) and indexes the
// rest, oldest last-write time first, evicting the oldest beyond the capacity. Blocking.
Result<std::shared_ptr<ThumbDiskCache>, IoError> thumb_disk_cache_open(const std::filesystem::path& dir,
                                                                       std::uint64_t capacity_bytes);

}  // namespace quillory
